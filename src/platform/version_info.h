#pragma once

#include <QString>

namespace orvo {

struct VersionInfo {
    QString version;
    QString buildNumber;
};

// The program's own version information. On Windows it is the product version of the program
// file ("1.2.3+45": version, then build number); elsewhere, and when the file carries none,
// the values the build was made with.
VersionInfo programVersionInfo();

// The version and build number the build was made with.
VersionInfo builtVersionInfo();

// Splits a product version at its first "+" into version and build number.
VersionInfo splitProductVersion(const QString& productVersion);

}  // namespace orvo
