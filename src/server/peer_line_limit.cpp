#include "server/peer_line_limit.h"

namespace orvo {

std::optional<std::size_t> PeerLineLimit::admit(std::string_view peerAddress,
                                                Clock::time_point now) {
    Allowance& allowance = allowanceOf(peerAddress, now);
    if (now - allowance.windowStart >= kWindow) {
        allowance.windowStart = now;
        allowance.written = 0;
    }
    if (allowance.written == kLinesPerWindow) {
        ++allowance.leftOut;
        return std::nullopt;
    }
    ++allowance.written;
    const std::size_t leftOut = allowance.leftOut;
    allowance.leftOut = 0;
    return leftOut;
}

PeerLineLimit::Allowance& PeerLineLimit::allowanceOf(std::string_view peerAddress,
                                                     Clock::time_point now) {
    const std::string key(peerAddress);
    if (const auto found = peers_.find(key); found != peers_.end()) return found->second;
    if (peers_.size() >= kPeersKept) {
        // A peer whose window has ended and who has nothing left out to report is forgotten.
        std::erase_if(peers_, [&](const auto& peer) {
            return now - peer.second.windowStart >= kWindow && peer.second.leftOut == 0;
        });
        if (peers_.size() >= kPeersKept) return others_;
    }
    return peers_.emplace(key, Allowance{now}).first->second;
}

}  // namespace orvo
