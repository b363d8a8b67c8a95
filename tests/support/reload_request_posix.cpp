#include <signal.h>

#include <QProcess>

#include "support/reload_request.h"

void requestReload(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
}
