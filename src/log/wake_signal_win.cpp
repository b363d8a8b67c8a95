#include "log/wake_signal.h"

namespace orvo {

void WakeSignal::wake() {
    woken_.store(1, std::memory_order_release);
    woken_.notify_one();
}

void WakeSignal::wait() {
    while (woken_.exchange(0, std::memory_order_acquire) == 0) woken_.wait(0);
}

}  // namespace orvo
