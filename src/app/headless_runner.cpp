#include "app/headless_runner.h"

#include <QCoreApplication>

#include "app/service_notify.h"
#include "app/stop_request_listener.h"
#include "log/diagnostic_log.h"
#include "log/log_file_sink.h"
#include "log/toolkit_messages.h"
#include "net/server_limits.h"
#include "net/tcp_server.h"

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
