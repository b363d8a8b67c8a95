#pragma once

#include <QString>
#include <QtGlobal>

namespace orvo {

// Runs the relay alone on 0.0.0.0:port, with its diagnostic lines on standard error (and in
// `logFile` when given), until the operator or the system asks it to stop
// (StopRequestListener). Returns the process exit code: 0 after such a request, non-zero when
// the port cannot be bound.
int runHeadless(quint16 port, const QString& logFile = {});

}  // namespace orvo
