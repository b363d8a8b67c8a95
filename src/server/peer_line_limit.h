#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvo {

// Keeps a flood of refused connections from filling the diagnostic log: each peer address may
// have a few lines in every window; the first line it has after lines were left out says how
// many. Peers are remembered only while their window runs, and never more than kPeersKept of
// them: past that, the peers that are new share one allowance.
class PeerLineLimit {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kLinesPerWindow = 5;
    static constexpr std::chrono::seconds kWindow{60};
    static constexpr std::size_t kPeersKept = 1024;

    // Whether a line about the peer may be written now: the number of the peer's lines left out
    // before it, or nothing when this one is left out as well.
    std::optional<std::size_t> admit(std::string_view peerAddress, Clock::time_point now);

  private:
    struct Allowance {
        Clock::time_point windowStart;
        std::size_t written = 0;
        std::size_t leftOut = 0;
    };

    Allowance& allowanceOf(std::string_view peerAddress, Clock::time_point now);

    std::unordered_map<std::string, Allowance> peers_;
    Allowance others_;  // the new peers once kPeersKept are remembered
};

}  // namespace orvo
