#include "platform/device_id.h"

#include "platform/host_platform.h"
#include "server/message_id.h"

namespace orvo {
namespace {

QString deviceId;

}  // namespace

QChar devicePlatformLetter() {
    return runningPlatform() == HostPlatform::Windows ? QLatin1Char('W') : QLatin1Char('A');
}

bool isAcceptedDeviceId(const QString& id) {
    return id.size() == kDeviceIdLength &&
           (id.front() == QLatin1Char('W') || id.front() == QLatin1Char('A'));
}

QString makeDeviceId(QChar platformLetter) {
    return platformLetter +
           QString::fromStdString(secureRandomText(kDeviceIdAlphabet, kDeviceIdLength - 1));
}

QString initDeviceId(QSettings& preferences) {
    deviceId = preferences.value(kDeviceIdKey).toString();
    if (!isAcceptedDeviceId(deviceId)) {
        deviceId = makeDeviceId(devicePlatformLetter());
        preferences.setValue(kDeviceIdKey, deviceId);
        preferences.sync();
    }
    return deviceId;
}

QString localDeviceId() {
    return deviceId;
}

}  // namespace orvo
