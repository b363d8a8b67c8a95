#include "platform/version_info.h"

#ifdef _WIN32
#include "platform/product_version_win.h"
#endif

namespace orvo {

VersionInfo splitProductVersion(const QString& productVersion) {
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    if (plus < 0) return {productVersion, QString()};
    return {productVersion.left(plus), productVersion.mid(plus + 1)};
}

VersionInfo programVersionInfo() {
#ifdef _WIN32
    const std::string fromFile = productVersionOfProgramFile();
    if (!fromFile.empty()) return splitProductVersion(QString::fromStdString(fromFile));
#endif
    return {QStringLiteral(ORVO_VERSION), QStringLiteral(ORVO_BUILD_NUMBER)};
}

}  // namespace orvo
