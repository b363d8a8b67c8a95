#include "server/peer_text.h"

#include <algorithm>
#include <charconv>

namespace orvo {

void PeerText::assign(std::string_view address, std::uint16_t port) {
    constexpr std::size_t kPortRoom = 6;  // ":65535"
    addressSize_ = static_cast<std::uint8_t>(std::min(address.size(), kCapacity - kPortRoom));
    char* at = std::copy_n(address.data(), addressSize_, chars_.data());
    *at++ = ':';
    at = std::to_chars(at, chars_.data() + chars_.size(), port).ptr;
    size_ = static_cast<std::uint8_t>(at - chars_.data());
}

}  // namespace orvo
