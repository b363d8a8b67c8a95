#include <QProcess>

#include "support/graceful_stop.h"

void requestGracefulStop(QProcess& process) {
    // Posts WM_CLOSE to the program's top-level windows and its main thread.
    process.terminate();
}
