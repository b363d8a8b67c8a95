#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/diagnostic_log.h"
#include "net/output_batch.h"
#include "server/client_registry.h"
#include "server/relay_server.h"

class QTcpSocket;

namespace orvo {

inline constexpr quint16 kDefaultPort = 62345;

// The relay's TCP side: the listener on every IPv4 address, one socket per terminal and the
// heartbeat timer. It turns socket events into relay events and relay actions into socket
// calls, and holds no protocol knowledge. Lives as long as the program.
class TcpServer : public QObject, private RelayActions {
    Q_OBJECT

  public:
    // A terminal that stopped reading is cut off once this much output waits for it.
    static constexpr qint64 kMaxPendingOutput = 64 << 20;
    static constexpr int kHeartbeatPeriodMs = 10'000;

    TcpServer(DiagnosticLog& log, PClient& clients, quint16 port = kDefaultPort,
              QObject* parent = nullptr);
    ~TcpServer() override;

    // Binds 0.0.0.0 at the port and starts accepting. On failure the status stays off, the
    // reason is logged and kept in lastError(), and false is returned.
    bool startTCPServer();
    // Closes the registered connections, empties the registry and closes the listener.
    void stopTCPServer();
    // The heartbeat timer: a tick every 10 s sends the heartbeat to every registered terminal.
    void startTimer();
    void stopTimer();
    // Empties the traffic log (the console's run/pause does so before it stops the server).
    void clearTrafficLog();
    // Writes "restart_app" straight to one terminal.
    void sendRestartApp(ConnectionId connection, const Client& client);

    const RelayServer& relay() const { return relay_; }
    const PClient& clients() const { return clients_; }
    QString lastError() const { return lastError_; }
    // The port actually bound (useful when started on port 0).
    quint16 serverPort() const { return listener_.serverPort(); }

  signals:
    // The server's status, business status or traffic log changed; at most once per event.
    void serverStateChanged();

  private:
    struct Connection;

    void acceptPending();
    void readFrom(ConnectionId connection);
    void endConnection(ConnectionId connection);
    // The end of every relay event: its output leaves, one write per connection, then its
    // diagnostic lines.
    void finishEvent();
    void send(ConnectionId connection, std::string_view bytes);
    void scheduleEnd(ConnectionId connection);
    QTcpSocket* socketOf(ConnectionId connection) const;

    // RelayActions
    void write(ConnectionId connection, std::string_view bytes) override;
    void close(ConnectionId connection) override;
    void destroy(ConnectionId connection) override;
    void log(std::string_view line) override;
    void stateChanged() override;

    DiagnosticLog& log_;
    PClient& clients_;
    RelayServer relay_;
    quint16 port_;
    QTcpServer listener_;
    QTimer heartbeatTimer_;
    std::unordered_map<ConnectionId, QTcpSocket*> sockets_;
    ConnectionId nextConnection_ = 1;
    std::vector<char> readBuffer_;
    OutputBatch output_;
    QString lastError_;
};

}  // namespace orvo
