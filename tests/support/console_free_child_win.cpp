#include <windows.h>

#include <QProcess>

#include "support/console_free_child.h"

void startWithoutConsole(QProcess& process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= DETACHED_PROCESS; });
}
