#include "platform/host_platform.h"

namespace orvo {

HostPlatform runningPlatform() {
    return HostPlatform::Android;
}

}  // namespace orvo
