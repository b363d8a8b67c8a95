#include <QCoreApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/console_entry.h"
#include "app/headless_event_dispatcher.h"
#include "app/headless_runner.h"
#include "app/parent_console.h"
#include "app/process_setup.h"
#include "app/program_arguments.h"

int main(int argc, char* argv[]) {
    orvo::writeStandardStreamsAsWritten();
    const orvo::CommandLine commandLine =
        orvo::parseCommandLine(orvo::programArguments(argc, argv));
    if (commandLine.help || !commandLine.error.isEmpty() || commandLine.headless)
        orvo::useParentConsole();
    if (commandLine.help) {
        std::fputs(orvo::usageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "orvo-server: %s\n\n%s", commandLine.error.toUtf8().constData(),
                     orvo::usageText().toUtf8().constData());
        return 2;
    }
    orvo::prepareProcessForRelay();
    if (commandLine.headless) {
        orvo::useHeadlessEventDispatcher();
        QCoreApplication application(argc, argv);
        return orvo::runHeadless(commandLine);
    }
    return orvo::runConsole(argc, argv, commandLine);
}
