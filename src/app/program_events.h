#pragma once

#include <QString>
#include <QtGlobal>

#include "server/technician_event.h"

namespace orvo {

// The technician's events that are the program's own: the relay serves on its port (with the
// program's version), it no longer does, and the list of approved terminals cannot be used.
TechnicianEvent relayStarted(quint16 port);
TechnicianEvent relayStopped(quint16 port);
// `error` is the line that says what is wrong with the file (loadKnownDevicesFile).
TechnicianEvent knownDevicesUnusable(const QString& path, const QString& error);

}  // namespace orvo
