#pragma once

#include <QChar>
#include <QSettings>
#include <QString>
#include <string_view>

namespace orvo {

// The installation's device id: a platform letter and 20 characters of this alphabet.
inline constexpr std::string_view kDeviceIdAlphabet =
    "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr int kDeviceIdLength = 21;
inline constexpr auto kDeviceIdKey = "device_id";

// "W" on Windows, "A" everywhere else.
QChar devicePlatformLetter();
// 21 characters starting with "W" or "A"; the rest is not examined.
bool isAcceptedDeviceId(const QString& id);
QString makeDeviceId(QChar platformLetter);

// Reads the stored id, or makes and stores a new one when none is stored or the stored one is
// not accepted. The result is kept as localDeviceId() for the life of the process.
QString initDeviceId(QSettings& preferences);
QString localDeviceId();

}  // namespace orvo
