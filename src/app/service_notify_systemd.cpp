#include <systemd/sd-daemon.h>

#include "app/service_notify.h"

namespace orvo {

// sd_notify() does nothing when NOTIFY_SOCKET is not set, that is, outside a Type=notify unit.
void notifyServiceReady() {
    sd_notify(0, "READY=1");
}

void notifyServiceStopping() {
    sd_notify(0, "STOPPING=1");
}

}  // namespace orvo
