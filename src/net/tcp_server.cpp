#include "net/tcp_server.h"

#include <QEventLoop>
#include <QMetaMethod>
#include <algorithm>
#include <utility>

#include "net/native_connection_socket.h"

namespace orvo {
namespace {

constexpr int kDeadlineCheckMs = 100;
// The peers' windows are looked at in this many shares spread over the check period, so that
// with 10,000 terminals no pass of the loop makes 10,000 system calls at once.
constexpr std::size_t kPeerWindowShares = 10;

}  // namespace

TcpServer::TcpServer(DiagnosticLog& log, PClient& clients, quint16 port, QObject* parent,
                     ServerLimits limits)
    : QObject(parent),
      log_(log),
      clients_(clients),
      limits_(limits),
      transport_(*this, relay_, limits.output),
      relay_(transport_, clients, limits.relay),
      passEnd_([this] { transport_.endPass(); }),
      port_(port),
      listener_(log, limits.deadPeer, [this](AcceptedSocket&& accepted) {
          const SocketHandle handle = accepted.handle;
          transport_.adopt(
              [this, handle](ConnectionId id) {
                  return std::make_unique<NativeConnectionSocket>(handle, id, transport_,
                                                                  limits_.deadPeer.unacknowledged);
              },
              accepted.peerAddress, accepted.peerPort);
      }) {
    heartbeatTimer_.setInterval(kHeartbeatPeriodMs);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] {
        relay_.heartbeat();
        transport_.finishEvent();
    });
    // A quarter of the shortest time it watches, so that what comes due waits at most a quarter
    // longer; at most a second, so that the line limit's window ends on time.
    const auto watched =
        std::min(limits.relay.incompleteStallTimeout, limits.relay.registrationDeadline);
    tickTimer_.setInterval(std::clamp<std::chrono::milliseconds>(
        watched / 4, std::chrono::milliseconds(50), std::chrono::seconds(1)));
    connect(&tickTimer_, &QTimer::timeout, this, [this] {
        relay_.tick(RelayServer::Clock::now());
        transport_.finishEvent();
    });
    deadlineTimer_.setInterval(kDeadlineCheckMs);
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] { transport_.closeOverdue(); });
    peerWindowTimer_.setInterval(limits.deadPeer.windowCheckPeriod() / kPeerWindowShares);
    connect(&peerWindowTimer_, &QTimer::timeout, this, [this] {
        transport_.followPeerWindows(peerWindowShare_, kPeerWindowShares);
        peerWindowShare_ = (peerWindowShare_ + 1) % kPeerWindowShares;
    });
    peerWindowTimer_.start();
    transport_.onDestroyed([this] { listener_.retryNow(); });
    if (limits.readinessSweep.count() > 0)
        sweep_ = std::make_unique<ReadinessSweep>(listener_, transport_, limits.readinessSweep);
}

TcpServer::~TcpServer() {
    sweep_.reset();
    listener_.close();
    transport_.endRemaining();
    log_.flush();
}

bool TcpServer::startTCPServer() {
    if (listener_.isOpen()) return true;
    std::string error;
    if (!listener_.open(port_, error)) {
        lastError_ = QStringLiteral("포트 %1에 연결할 수 없음: %2")
                         .arg(port_)
                         .arg(QString::fromStdString(error));
        TechnicianEvent unavailable{TechnicianEventKind::portUnavailable,
                                    "처리되지 않은 오류: " + lastError_.toStdString(),
                                    {}};
        log_.writeEvent(unavailable.with(event_field::port, std::to_string(port_))
                            .with(event_field::reason, error));
        log_.flush();
        return false;
    }
    lastError_.clear();
    tickTimer_.start();
    relay_.serverStarted();
    transport_.finishEvent();
    return true;
}

void TcpServer::stopTCPServer() {
    listener_.close();
    relay_.serverStopped();
    transport_.finishEvent();
}

void TcpServer::shutDown() {
    heartbeatTimer_.stop();
    stopTCPServer();
    const auto deadline = Clock::now() + limits_.output.exitDeadline;
    transport_.closeAll(deadline);
    if (transport_.connectionCount() > 0) {
        QEventLoop loop;
        QTimer check;
        connect(&check, &QTimer::timeout, &loop, [&] {
            if (transport_.connectionCount() == 0 || Clock::now() >= deadline) loop.quit();
        });
        check.start(10);
        loop.exec();
    }
    if (const std::size_t left = transport_.connectionCount(); left > 0) {
        log_.write("종료 마감 시간 초과: 연결 " + std::to_string(left) + "개를 끊음");
        transport_.endRemaining();
    }
    log_.flush();
}

void TcpServer::startTimer() {
    heartbeatTimer_.start();
}

void TcpServer::stopTimer() {
    heartbeatTimer_.stop();
}

void TcpServer::clearTrafficLog() {
    relay_.clearTrafficLog();
    transport_.finishEvent();
}

void TcpServer::sendRestartApp(ConnectionId connection, const Client& client) {
    relay_.sendRestartApp(connection, client);
    transport_.finishEvent();
}

void TcpServer::admitKnownDevicesOnly(KnownDevices devices) {
    relay_.admitKnownDevicesOnly(std::move(devices));
    transport_.finishEvent();
}

void TcpServer::admitEveryone() {
    relay_.admitEveryone();
    transport_.finishEvent();
}

void TcpServer::rejectWaitingDevice(std::string_view productCode, std::string_view deviceId) {
    relay_.rejectWaitingDevice(productCode, deviceId);
    transport_.finishEvent();
}

void TcpServer::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&TcpServer::serverStateChanged)) stateWatched_ = true;
}

void TcpServer::stateChanged() {
    if (stateWatched_) emit serverStateChanged();
    if (const ServerStatus status = relay_.serverStatus(); status != lastStatus_) {
        lastStatus_ = status;
        emit serverStatusChanged();
    }
}

void TcpServer::postPendingWork() {
    QMetaObject::invokeMethod(
        this, [this] { transport_.runPendingWork(); }, Qt::QueuedConnection);
}

void TcpServer::watchDeadlines(bool on) {
    if (on && !deadlineTimer_.isActive()) deadlineTimer_.start();
    if (!on) deadlineTimer_.stop();
}

}  // namespace orvo
