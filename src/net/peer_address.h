#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// A terminal's IPv4 address packed into four bytes: what the transport keeps of each
// connection's peer, for the budgets and the lines that are shared out per address.
using PeerAddress = std::uint32_t;

// Dotted decimal to its packed form; anything else packs to 0 (a peer of its own kind).
PeerAddress packPeerAddress(std::string_view dotted);
std::string peerAddressText(PeerAddress address);

}  // namespace orvo
