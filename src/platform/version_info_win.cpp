#include "platform/product_version_win.h"
#include "platform/version_info.h"

namespace orvo {

VersionInfo programVersionInfo() {
    const std::string fromFile = productVersionOfProgramFile();
    if (!fromFile.empty()) return splitProductVersion(QString::fromStdString(fromFile));
    return builtVersionInfo();
}

}  // namespace orvo
