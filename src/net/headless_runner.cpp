#include "net/headless_runner.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "net/diagnostic_log.h"
#include "net/server_limits.h"
#include "net/tcp_server.h"
#include "net/toolkit_messages.h"

namespace orvo {
namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void installTerminationHandlers() {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int runHeadless(quint16 port) {
    installTerminationHandlers();
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, qApp,
                     [] { QCoreApplication::quit(); });

    DiagnosticLog log;
    const ToolkitMessageRoute toolkitMessages(log);
    PClient clients;
    TcpServer server(log, clients, port, nullptr, serverLimitsFromEnvironment());
    if (!server.startTCPServer()) return 1;
    server.startTimer();
    return QCoreApplication::exec();
}

}  // namespace orvo
