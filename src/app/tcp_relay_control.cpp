#include "app/tcp_relay_control.h"

#include <utility>

#include "net/tcp_server.h"

namespace orvo {

TcpRelayControl::TcpRelayControl(TcpServer& server, QObject* parent)
    : RelayControl(parent), server_(server) {
    connect(&server_, &TcpServer::serverStateChanged, this, &RelayControl::changed);
}

void TcpRelayControl::startOnce() {
    if (std::exchange(started_, true)) return;
    server_.startTCPServer();
    server_.startTimer();
}

bool TcpRelayControl::isRunning() const {
    return server_.relay().serverStatus() == ServerStatus::on;
}

void TcpRelayControl::run() {
    server_.startTCPServer();
}

void TcpRelayControl::pause() {
    server_.clearTrafficLog();
    server_.stopTCPServer();
}

QString TcpRelayControl::businessStatus() const {
    return QString::fromStdString(server_.relay().businessStatus());
}

const TrafficLog& TcpRelayControl::trafficLog() const {
    return server_.relay().trafficLog();
}

void TcpRelayControl::restartApp(ConnectionId connection, const Client& client) {
    server_.sendRestartApp(connection, client);
}

}  // namespace orvo
