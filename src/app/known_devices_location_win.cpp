#include <QDir>
#include <QtGlobal>

#include "app/known_devices_file.h"

namespace orvo {

// The machine's application data (not a user's), which the installer opens to the users who
// run the console.
QString defaultKnownDevicesPath() {
    QString programData = qEnvironmentVariable("ProgramData");
    if (programData.isEmpty()) programData = QStringLiteral("C:/ProgramData");
    return QDir::fromNativeSeparators(programData) +
           QStringLiteral("/orvo/orvo-server/known_devices.txt");
}

}  // namespace orvo
