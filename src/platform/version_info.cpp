#include "platform/version_info.h"

namespace orvo {

VersionInfo splitProductVersion(const QString& productVersion) {
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    if (plus < 0) return {productVersion, QString()};
    return {productVersion.left(plus), productVersion.mid(plus + 1)};
}

VersionInfo builtVersionInfo() {
    return {QStringLiteral(ORVO_VERSION), QStringLiteral(ORVO_BUILD_NUMBER)};
}

}  // namespace orvo
