#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "terminal/interrupt.h"
#include "terminal/terminal_options.h"
#include "terminal/terminal_session.h"

int main(int argc, char* argv[]) {
    using namespace orvo::terminal;
    // Arguments stay bytes: a raw text must reach the wire exactly as given.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseTerminalOptions(arguments);
    if (parsed.options.help) {
        std::fputs(usageText().c_str(), stdout);
        return kExitDone;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "orvo-terminal: %s (see --help)\n", parsed.error.c_str());
        return kExitBadArguments;
    }
    QCoreApplication application(argc, argv);
    installInterruptHandler();
    return runSession(parsed.options, stdout, stderr);
}
