#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "server/known_devices.h"

namespace orvo {

// The installation's list of approved terminals ("등록된 장치만 허용"), a plain text file that
// a technician may read and edit: %ProgramData%\orvo\orvo-server\known_devices.txt on Windows,
// /etc/orvo-server/known_devices.txt elsewhere (known_devices_location_*.cpp).
QString defaultKnownDevicesPath();

struct KnownDevicesLoad {
    KnownDevices devices;
    std::string text;  // the file as it stands, for edits that keep its other lines
    QString error;     // empty when the whole list was read

    bool ok() const { return error.isEmpty(); }
};

enum class MissingList { isEmpty, isError };

// Reads the whole list or nothing: an error names the file and, for a bad line, its number and
// what is wrong with it.
KnownDevicesLoad loadKnownDevicesFile(const QString& path, MissingList missing);
// Replaces the file with `text` at once or not at all (written beside it, then renamed over it),
// creating its folder when needed. Returns why it could not, or empty.
QString saveKnownDevicesFile(const QString& path, std::string_view text);

}  // namespace orvo
