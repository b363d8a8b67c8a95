#pragma once

#include <cstddef>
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
    void clear() { entries_.clear(); }

    const std::deque<MsgHeader>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

  private:
    std::deque<MsgHeader> entries_;
};

}  // namespace orvo
