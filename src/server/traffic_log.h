#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "server/msg_header.h"

namespace orvo {

// The events the console shows, newest first. Bounded so that a long-lived server that sees
// many disconnections does not grow without end.
class TrafficLog {
  public:
    static constexpr std::size_t kMaxEntries = 10'000;

    // Puts the entry before all earlier ones; the oldest goes once the log is full.
    void recordEntry(MsgHeader header);
    void clear() {
        entries_.clear();
        ++clears_;
    }

    const std::deque<MsgHeader>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    // Entries ever recorded and clears ever made: a reader that remembers both can tell what
    // changed since it last looked (new entries come at the front, dropped ones at the back).
    std::uint64_t recordedCount() const { return recorded_; }
    std::uint64_t clearCount() const { return clears_; }

  private:
    std::deque<MsgHeader> entries_;
    std::uint64_t recorded_ = 0;
    std::uint64_t clears_ = 0;
};

}  // namespace orvo
