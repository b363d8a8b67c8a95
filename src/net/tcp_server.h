#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/diagnostic_log.h"
#include "net/output_batch.h"
#include "net/output_queue.h"
#include "net/server_limits.h"
#include "server/client_registry.h"
#include "server/relay_server.h"

class QTcpSocket;

namespace orvo {

inline constexpr quint16 kDefaultPort = 62345;

// The relay's TCP side: the listener on every IPv4 address, one socket per terminal and the
// heartbeat timer. It turns socket events into relay events and relay actions into socket
// calls, and holds no protocol knowledge. Lives as long as the program.
//
// Output that a socket does not take at once waits in the connection's OutputQueue, where a
// frame for many receivers is kept once; the socket itself is given at most a small piece of
// it at a time. The bounds of ServerLimits are checked as output is queued.
class TcpServer : public QObject, private RelayActions {
    Q_OBJECT

  public:
    static constexpr int kHeartbeatPeriodMs = 10'000;
    // An accept error (such as running out of descriptors) pauses accepting for a back-off that
    // grows from the first to the last value while the error lasts.
    static constexpr int kFirstAcceptRetryMs = 100;
    static constexpr int kLastAcceptRetryMs = 2000;

    TcpServer(DiagnosticLog& log, PClient& clients, quint16 port = kDefaultPort,
              QObject* parent = nullptr, ServerLimits limits = {});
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
    // Output not yet taken by the sockets, a frame shared by several connections counted once.
    std::size_t unsentOutputBytes() const;
    // The same for one connection, what it shares counted in full.
    std::size_t unsentOutputBytes(ConnectionId connection) const;

  signals:
    // The server's status, business status or traffic log changed; at most once per event.
    void serverStateChanged();

  private:
    struct Connection {
        Connection(QTcpSocket* socket, OutputMemory& memory) : socket(socket), queued(memory) {}

        QTcpSocket* socket;
        OutputQueue queued;
        bool closing = false;  // its sending side shuts down once the queued output is sent
    };

    void acceptPending();
    void acceptFailed();
    void readFrom(ConnectionId connection);
    // Gives every connection with messages left from its last slice one more slice.
    void continueBusyConnections();
    void scheduleMore(ConnectionId connection);
    void endConnection(ConnectionId connection);
    // The end of every relay event: its output leaves, one write per connection, then its
    // diagnostic lines.
    void finishEvent();
    void send(ConnectionId connection, std::string_view bytes);
    // Hands queued output to the socket as far as it takes it.
    void pump(ConnectionId connection);
    // Cuts connections while the output of all of them is over the budget, largest first.
    void keepOutputWithinBudget();
    void cutOff(ConnectionId connection, std::string_view reason);
    void shutDownWhenSent(ConnectionId connection);
    // Forgets what the socket holds unwritten, before the socket is aborted.
    void forgetSocketOutput(QTcpSocket* socket);
    void scheduleEnd(ConnectionId connection);
    Connection* connectionOf(ConnectionId connection);
    const Connection* connectionOf(ConnectionId connection) const;
    QTcpSocket* socketOf(ConnectionId connection) const;

    // RelayActions
    void write(ConnectionId connection, std::string_view bytes) override;
    void writeShared(ConnectionId connection, const SharedBytes& bytes) override;
    void close(ConnectionId connection) override;
    void destroy(ConnectionId connection) override;
    void log(std::string_view line) override;
    void stateChanged() override;

    DiagnosticLog& log_;
    PClient& clients_;
    ServerLimits limits_;
    RelayServer relay_;
    quint16 port_;
    QTcpServer listener_;
    QTimer heartbeatTimer_;
    QTimer acceptRetryTimer_;
    int acceptRetryMs_ = 0;  // 0 while accepting works
    QTimer stallTimer_;
    std::unordered_map<ConnectionId, Connection> connections_;
    ConnectionId nextConnection_ = 1;
    std::vector<char> readBuffer_;
    OutputBatch output_;
    OutputMemory queuedMemory_;
    std::size_t heldBySockets_ = 0;  // given to the sockets and not yet written by them
    std::vector<ConnectionId> toPump_;
    std::deque<ConnectionId> busy_;
    bool continueScheduled_ = false;
    QString lastError_;
};

}  // namespace orvo
