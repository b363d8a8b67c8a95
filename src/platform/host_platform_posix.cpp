#include "platform/host_platform.h"

namespace orvo {

HostPlatform runningPlatform() {
    return HostPlatform::Other;
}

}  // namespace orvo
