#pragma once

#include <QString>
#include <QtGlobal>

namespace orvo {

// Runs the relay alone on 0.0.0.0:port, with its diagnostic lines on standard error (and in
// `logFile` when given), until the operator or the system asks it to stop
// (StopRequestListener). With `knownDevicesFile`, only the terminals listed there are admitted
// and a reload request reads the file again. Returns the process exit code: 0 after a stop
// request, non-zero when the port cannot be bound or the list cannot be read.
int runHeadless(quint16 port, const QString& logFile = {}, const QString& knownDevicesFile = {});

}  // namespace orvo
