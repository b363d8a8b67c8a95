#include "net/headless_runner.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "net/diagnostic_log.h"
#include "net/log_file_sink.h"
#include "net/service_notify.h"
#include "net/tcp_server.h"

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

int runHeadless(quint16 port, const QString& logFile) {
    installTerminationHandlers();
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, qApp,
                     [] { QCoreApplication::quit(); });

    LogFileSink file;  // outlives the log, which flushes into it when it goes
    DiagnosticLog log;
    if (!logFile.isEmpty()) file.attachTo(log, logFile);
    PClient clients;
    TcpServer server(log, clients, port);
    if (!server.startTCPServer()) return 1;
    notifyServiceReady();
    server.startTimer();
    const int exitCode = QCoreApplication::exec();
    notifyServiceStopping();
    return exitCode;
}

}  // namespace orvo
