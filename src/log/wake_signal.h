#pragma once

#include <atomic>
#include <cstdint>

namespace orvo {

// Wakes a thread that waits for work, at the cost of a system call only when one is needed. A
// wake given while nobody waits is kept for the next wait, so a wake that comes between the
// waiter's last look at its work and its wait is never lost; several wakes before a wait count
// as one. One thread waits; any thread wakes.
class WakeSignal {
  public:
    void wake();
    // Returns at once when a wake came since the last return.
    void wait();

  private:
    std::atomic<std::uint32_t> woken_{0};
};

}  // namespace orvo
