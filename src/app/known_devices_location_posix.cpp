#include "app/known_devices_file.h"

namespace orvo {

// The installation's configuration, readable by the service under ProtectSystem=strict.
QString defaultKnownDevicesPath() {
    return QStringLiteral("/etc/orvo-server/known_devices.txt");
}

}  // namespace orvo
