#include "app/service_notify.h"

namespace orvo {

// No service manager to tell on this system.
void notifyServiceReady() {}
void notifyServiceStopping() {}

}  // namespace orvo
