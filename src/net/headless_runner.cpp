#include "net/headless_runner.h"

#include <QCoreApplication>

#include "net/diagnostic_log.h"
#include "net/log_file_sink.h"
#include "net/server_limits.h"
#include "net/service_notify.h"
#include "net/stop_request_listener.h"
#include "net/tcp_server.h"
#include "net/toolkit_messages.h"

namespace orvo {

int runHeadless(quint16 port, const QString& logFile) {
    const StopRequestListener stopRequests(RunningAs{true, port});
    LogFileSink file;  // outlives the log, which flushes into it when it goes
    DiagnosticLog log;
    if (!logFile.isEmpty()) file.attachTo(log, logFile);
    const ToolkitMessageRoute toolkitMessages(log);
    PClient clients;
    TcpServer server(log, clients, port, nullptr, serverLimitsFromEnvironment());
    if (!server.startTCPServer()) return 1;
    notifyServiceReady();
    server.startTimer();
    const int exitCode = QCoreApplication::exec();
    notifyServiceStopping();
    // The terminals get what was queued for them and an orderly end before the program goes.
    server.shutDown();
    return exitCode;
}

}  // namespace orvo
