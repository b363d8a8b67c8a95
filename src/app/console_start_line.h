#pragma once

#include <QString>

namespace orvo {

// The console's first log line: version, window platform, whether TLS (for the account
// service) and the ICO image format (for the tray icon) can be used, and the first screen.
// Read by a technician when a store PC misbehaves after an install: a package missing one of
// its plug-ins says so here.
QString consoleStartLine(const QString& firstScreen);

}  // namespace orvo
