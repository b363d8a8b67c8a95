#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "log/wake_signal.h"

namespace orvo {
namespace {

// The kernel waits on the atomic's own 32 bits.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, nullptr,
              nullptr, 0);
}

}  // namespace

void WakeSignal::wake() {
    if (woken_.exchange(1, std::memory_order_release) == 0) futex(woken_, FUTEX_WAKE_PRIVATE, 1);
}

void WakeSignal::wait() {
    // The kernel sleeps only while the word is still 0: a wake in between returns at once.
    while (woken_.exchange(0, std::memory_order_acquire) == 0) futex(woken_, FUTEX_WAIT_PRIVATE, 0);
}

}  // namespace orvo
