#include "app/console_entry.h"

#include <QCoreApplication>
#include <cstdio>

#include "net/headless_runner.h"

namespace orvo {

int runConsole(int argc, char* argv[], const CommandLine& commandLine) {
    // Until the console's screens exist the program serves terminals without a window.
    std::fputs("orvo-server: the console is not built yet; running headless\n", stderr);
    QCoreApplication application(argc, argv);
    return runHeadless(commandLine.port);
}

}  // namespace orvo
