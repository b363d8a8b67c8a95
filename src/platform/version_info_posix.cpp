#include "platform/version_info.h"

namespace orvo {

VersionInfo programVersionInfo() {
    return builtVersionInfo();
}

}  // namespace orvo
