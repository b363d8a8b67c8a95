#pragma once

#include <QString>
#include <QtGlobal>

namespace orvo {

// Runs the relay alone on 0.0.0.0:port, with its diagnostic lines on standard error (and in
// `logFile` when given), until SIGINT or SIGTERM. Returns the process exit code: 0 after a
// signal, non-zero when the port cannot be bound.
int runHeadless(quint16 port, const QString& logFile = {});

}  // namespace orvo
