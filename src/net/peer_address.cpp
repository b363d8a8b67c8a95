#include "net/peer_address.h"

#include <charconv>

namespace orvo {

PeerAddress packPeerAddress(std::string_view dotted) {
    PeerAddress packed = 0;
    const char* at = dotted.data();
    const char* const end = dotted.data() + dotted.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at == end || *at != '.') return 0;
            ++at;
        }
        unsigned value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || value > 255) return 0;
        packed = (packed << 8) | value;
        at = next;
    }
    return at == end ? packed : 0;
}

std::string peerAddressText(PeerAddress address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace orvo
