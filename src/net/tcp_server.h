#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "log/diagnostic_log.h"
#include "net/listener.h"
#include "net/loop_pass_end.h"
#include "net/readiness_sweep.h"
#include "net/server_limits.h"
#include "net/transport.h"
#include "net/transport_host.h"
#include "server/client_registry.h"
#include "server/relay_server.h"

namespace orvo {

inline constexpr quint16 kDefaultPort = 62345;

// The relay's TCP side on Qt's event loop: the listener on every IPv4 address, the transport
// with one connection per terminal, and the timers (heartbeat, stalled messages, closing
// deadlines, peers' windows). Lives as long as the program.
class TcpServer : public QObject, private TransportHost {
    Q_OBJECT

  public:
    static constexpr int kHeartbeatPeriodMs = 10'000;

    TcpServer(DiagnosticLog& log, PClient& clients, quint16 port = kDefaultPort,
              QObject* parent = nullptr, ServerLimits limits = {});
    // Resets whatever is still connected; shutDown() first ends them in order.
    ~TcpServer() override;

    // Binds 0.0.0.0 at the port and starts accepting. On failure the status stays off, the
    // reason is logged and kept in lastError(), and false is returned.
    bool startTCPServer();
    // Closes the registered connections, empties the registry and closes the listener.
    void stopTCPServer();
    // For the program's end: stops the server, then closes every connection in order (queued
    // output leaves, the sending side is shut down) and runs the event loop until they are gone
    // or the exit deadline has passed; what is left then is reset, with a line.
    void shutDown();
    // The heartbeat timer: a tick every 10 s sends the heartbeat to every registered terminal.
    void startTimer();
    void stopTimer();
    // Empties the traffic log (the console's run/pause does so before it stops the server).
    void clearTrafficLog();
    // Writes "restart_app" straight to one terminal.
    void sendRestartApp(ConnectionId connection, const Client& client);
    // Store terminals only (RelayServer::admitKnownDevicesOnly and its companions).
    void admitKnownDevicesOnly(KnownDevices devices);
    void admitEveryone();
    void rejectWaitingDevice(std::string_view productCode, std::string_view deviceId);

    const RelayServer& relay() const { return relay_; }
    const PClient& clients() const { return clients_; }
    QString lastError() const { return lastError_; }
    // The port actually bound (useful when started on port 0).
    quint16 serverPort() const { return listener_.port(); }
    // Output that the peers have not taken, a frame shared by several connections counted once.
    std::size_t unsentOutputBytes() const { return transport_.unsentOutputBytes(); }
    // The same for one connection, what it shares counted in full.
    std::size_t unsentOutputBytes(ConnectionId connection) const {
        return transport_.unsentOutputBytes(connection);
    }
    std::size_t connectionCount() const { return transport_.connectionCount(); }

  signals:
    // The server's status, business status or traffic log changed; at most once per event.
    void serverStateChanged();
    // The server's status (on, off) changed; in the same event as serverStateChanged.
    void serverStatusChanged();

  protected:
    void connectNotify(const QMetaMethod& signal) override;

  private:
    // TransportHost
    Clock::time_point now() const override { return Clock::now(); }
    void postPendingWork() override;
    void askForPassEnd() override { passEnd_.ask(); }
    void watchDeadlines(bool on) override;
    void log(std::string_view line) override { log_.write(line); }
    void logEvent(const TechnicianEvent& event) override { log_.writeEvent(event); }
    void flushLog() override { log_.flush(); }
    void stateChanged() override;

    DiagnosticLog& log_;
    PClient& clients_;
    ServerLimits limits_;
    Transport transport_;  // before the relay, which it only keeps a reference to
    RelayServer relay_;
    LoopPassEnd passEnd_;
    quint16 port_;
    Listener listener_;
    QTimer heartbeatTimer_;
    QTimer tickTimer_;  // RelayServer::tick
    QTimer deadlineTimer_;
    QTimer peerWindowTimer_;
    std::size_t peerWindowShare_ = 0;  // the share of the connections it looks at next
    std::unique_ptr<ReadinessSweep> sweep_;
    QString lastError_;
    // Whether anything listens to serverStateChanged: the headless relay has nothing, and the
    // signal's walk would cost every handled message its price.
    bool stateWatched_ = false;
    ServerStatus lastStatus_ = ServerStatus::off;
};

}  // namespace orvo
