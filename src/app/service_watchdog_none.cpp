#include "app/service_watchdog.h"

namespace orvo {

// No service manager watches the program on this system.
ServiceWatchdog::ServiceWatchdog() = default;

}  // namespace orvo
