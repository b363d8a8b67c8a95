#include <signal.h>

#include <QProcess>

#include "support/graceful_stop.h"

void requestGracefulStop(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
}
