#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdint>

#include "app/service_watchdog.h"

namespace orvo {

ServiceWatchdog::ServiceWatchdog() {
    std::uint64_t intervalUsec = 0;
    // The manager names the process it watches (WATCHDOG_PID): a program this one starts does
    // not take the watch over.
    if (sd_watchdog_enabled(0, &intervalUsec) <= 0) return;
    pings_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(intervalUsec / 2)));
    QObject::connect(&pings_, &QTimer::timeout, [] { sd_notify(0, "WATCHDOG=1"); });
    pings_.start();
}

}  // namespace orvo
