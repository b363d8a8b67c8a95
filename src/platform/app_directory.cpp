#include "platform/app_directory.h"

#include <QDir>
#include <QStandardPaths>

namespace orvo {
namespace {

QString supportPath;

}  // namespace

QString initDirectory() {
    supportPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(supportPath);
    return supportPath;
}

QString appSupportPath() {
    return supportPath;
}

}  // namespace orvo
