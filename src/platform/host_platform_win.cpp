#include "platform/host_platform.h"

namespace orvo {

HostPlatform runningPlatform() {
    return HostPlatform::Windows;
}

}  // namespace orvo
