#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvo {

// Keeps what peers' bad input and churn write to the diagnostic log small enough that no sender
// can rotate the store's log away. In every window each peer address may have a number of lines
// (20 by default), and all addresses together a larger number (40); what is left out is told
// once the window has ended, one line per address (for at most kSummariesPerWindow addresses,
// the rest together in one more line).
//
// Why these numbers: a terminal that reconnects now and then or sends an occasional bad piece
// writes a few lines a minute, far below 20. A line about a peer is at most about 300 bytes (a
// quoted frame is cut at 200), so a flood from any number of addresses adds at most
// 40 × 300 B + 11 summaries × 80 B ≈ 13 KB a minute: the 50 MB of rotated log files then hold
// more than two and a half days of it.
class PeerLineLimit {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kWindow{60};
    static constexpr std::size_t kSummariesPerWindow = 10;
    // Addresses counted apart in one window; past that, the new ones share one allowance.
    static constexpr std::size_t kAddressesKept = 1024;

    PeerLineLimit(std::size_t linesPerAddress, std::size_t linesInAll)
        : linesPerAddress_(linesPerAddress), linesInAll_(linesInAll) {}

    // Whether a line about the address may be written now. A window that has run out ends
    // first (endWindowIfDue): the caller writes its summaries before anything else.
    bool admit(std::string_view address, Clock::time_point now);
    // Ends the window once it has run out; returns the lines that tell what it left out.
    std::vector<std::string> endWindowIfDue(Clock::time_point now);

  private:
    struct Allowance {
        std::size_t written = 0;
        std::size_t leftOut = 0;
    };

    Allowance& allowanceOf(std::string_view address);

    std::size_t linesPerAddress_;
    std::size_t linesInAll_;
    std::unordered_map<std::string, Allowance> addresses_;
    Allowance others_;  // the addresses that came after kAddressesKept in this window
    std::size_t writtenInAll_ = 0;
    bool windowRuns_ = false;
    Clock::time_point windowStart_{};
};

}  // namespace orvo
