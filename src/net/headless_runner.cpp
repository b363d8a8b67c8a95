#include "net/headless_runner.h"

#include <QCoreApplication>

#include "net/diagnostic_log.h"
#include "net/stop_request_listener.h"
#include "net/tcp_server.h"

namespace orvo {

int runHeadless(quint16 port) {
    const StopRequestListener stopRequests;
    DiagnosticLog log;
    PClient clients;
    TcpServer server(log, clients, port);
    if (!server.startTCPServer()) return 1;
    server.startTimer();
    return QCoreApplication::exec();
}

}  // namespace orvo
