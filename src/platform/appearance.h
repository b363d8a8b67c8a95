#pragma once

#include <QVariant>

namespace orvo {

// Whether the operating system asks applications for a dark appearance: the Windows
// personalisation setting, or the freedesktop "color-scheme" setting on Linux. Light when the
// setting cannot be read.
bool systemPrefersDark();

#ifndef _WIN32
// The freedesktop setting: 1 means "prefer dark", 0 "no preference", 2 "prefer light".
bool freedesktopColorSchemeIsDark(const QVariant& value);
#endif

}  // namespace orvo
