#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/connection.h"
#include "net/diagnostic_log.h"
#include "net/listener.h"
#include "net/output_budget.h"
#include "net/output_queue.h"
#include "net/server_limits.h"
#include "net/slice_scheduler.h"
#include "server/client_registry.h"
#include "server/relay_server.h"

namespace orvo {

inline constexpr quint16 kDefaultPort = 62345;

// The relay's TCP side: the listener on every IPv4 address, one Connection per terminal and the
// heartbeat timer. It turns socket events into relay events and relay actions into socket
// calls, and holds no protocol knowledge. Lives as long as the program.
//
// The output of one event is queued per connection and offered to the sockets when the event
// ends (or at once where it grows large), so that what one read makes a receiver get leaves in
// one write. A connection's input is read and handled only while its own unsent output is
// under the low bound of OutputLimits; the other bounds cut a connection off.
class TcpServer : public QObject, private RelayActions, private ConnectionEvents {
    Q_OBJECT

  public:
    static constexpr int kHeartbeatPeriodMs = 10'000;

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
    quint16 serverPort() const { return listener_.port(); }
    // Output that the peers have not taken, a frame shared by several connections counted once.
    std::size_t unsentOutputBytes() const { return outputMemory_.bytes(); }
    // The same for one connection, what it shares counted in full.
    std::size_t unsentOutputBytes(ConnectionId connection) const;

  signals:
    // The server's status, business status or traffic log changed; at most once per event.
    void serverStateChanged();

  private:
    void adopt(AcceptedSocket&& accepted);
    // Reads and hands over what the connection sent, while its turn and bounds allow.
    // Reads what the socket holds as the connection's phase wants it.
    void takeInput(Connection& connection);
    void readFrom(Connection& connection);
    void readAndDrop(Connection& connection);
    void serveSlice(ConnectionId id);
    // The peer ended its stream or can no longer be reached: what it sent is still handled.
    void peerEnded(Connection& connection);
    void reportEnd(Connection& connection);
    void startClosing(Connection& connection);
    void flush(Connection& connection);
    void afterQueued(Connection& connection);
    void keepOutputWithinBudget();
    void cutOff(Connection& connection, std::string_view reason);
    // Stops the connection at once; it leaves the table, and the relay hears of its end, as an
    // event of its own.
    void retire(Connection& connection);
    void destroyRetired();
    void closeOverdue();
    // Where the system may not report readiness again (readinessSweepMs), looks at the
    // listener and at every connection that has output waiting or was active a moment ago.
    void sweepReadiness();
    // The end of every relay event: its output is offered to the sockets, then its lines leave.
    void finishEvent();
    Connection* find(ConnectionId id);
    const Connection* find(ConnectionId id) const;

    // ConnectionEvents
    void readable(ConnectionId id) override;
    void writable(ConnectionId id) override;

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
    OutputBudget budget_;
    RelayServer relay_;
    quint16 port_;
    Listener listener_;
    SliceScheduler slices_;
    QTimer heartbeatTimer_;
    QTimer stallTimer_;
    QTimer deadlineTimer_;
    QTimer sweepTimer_;
    OutputMemory outputMemory_;
    std::unordered_map<ConnectionId, std::unique_ptr<Connection>> connections_;
    ConnectionId nextConnection_ = 1;
    std::vector<char> readBuffer_;
    std::vector<ConnectionId> toFlush_;         // output queued during this event
    std::unordered_set<ConnectionId> closing_;  // watched for their deadline
    std::vector<ConnectionId> retired_;         // destroyed when the loop comes round
    bool destroyPosted_ = false;
    QString lastError_;
};

}  // namespace orvo
