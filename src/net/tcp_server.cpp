#include "net/tcp_server.h"

#include <QTcpSocket>
#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include "net/socket_send.h"

namespace orvo {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// What a socket may hold of received bytes before the relay takes them: a terminal that sends
// faster than it is served waits in its own TCP window, not in the server's memory.
constexpr qint64 kReadBufferSize = 4 * kReadChunk;
// The most output a socket is given at once when it does not take all at the moment; the rest
// waits, shared where it can be, in the connection's queue.
constexpr std::size_t kSocketPiece = 256 * 1024;

std::string bytesText(std::size_t bytes) {
    return std::to_string(bytes) + " 바이트";
}

}  // namespace

TcpServer::TcpServer(DiagnosticLog& log, PClient& clients, quint16 port, QObject* parent,
                     ServerLimits limits)
    : QObject(parent),
      log_(log),
      clients_(clients),
      limits_(limits),
      relay_(*this, clients, limits.relay),
      port_(port),
      readBuffer_(kReadChunk) {
    // Thousands of terminals may connect at once, as after a power cut in the store.
    listener_.setListenBacklogSize(SOMAXCONN);
    connect(&listener_, &QTcpServer::newConnection, this, &TcpServer::acceptPending);
    connect(&listener_, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError) { acceptFailed(); });
    acceptRetryTimer_.setSingleShot(true);
    connect(&acceptRetryTimer_, &QTimer::timeout, this, [this] { listener_.resumeAccepting(); });
    heartbeatTimer_.setInterval(kHeartbeatPeriodMs);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] {
        relay_.heartbeat();
        finishEvent();
    });
    const auto stallTimeout = limits.relay.incompleteStallTimeout;
    stallTimer_.setInterval(std::clamp<std::chrono::milliseconds>(
        stallTimeout / 4, std::chrono::milliseconds(50), std::chrono::seconds(30)));
    connect(&stallTimer_, &QTimer::timeout, this, [this] {
        relay_.dropStalledMessages(RelayServer::Clock::now());
        finishEvent();
    });
}

TcpServer::~TcpServer() {
    for (const auto& [id, connection] : connections_) {
        connection.socket->disconnect(this);
        connection.socket->abort();
        delete connection.socket;
    }
    // The queues go before the memory they are counted in.
    connections_.clear();
    log_.flush();
}

bool TcpServer::startTCPServer() {
    if (listener_.isListening()) return true;
    if (!listener_.listen(QHostAddress::AnyIPv4, port_)) {
        lastError_ =
            QStringLiteral("포트 %1에 연결할 수 없음: %2").arg(port_).arg(listener_.errorString());
        log_.write("처리되지 않은 오류: " + lastError_.toStdString());
        log_.flush();
        return false;
    }
    lastError_.clear();
    stallTimer_.start();
    relay_.serverStarted();
    finishEvent();
    return true;
}

void TcpServer::stopTCPServer() {
    listener_.close();
    acceptRetryTimer_.stop();
    acceptRetryMs_ = 0;
    relay_.serverStopped();
    finishEvent();
}

void TcpServer::startTimer() {
    heartbeatTimer_.start();
}

void TcpServer::stopTimer() {
    heartbeatTimer_.stop();
}

void TcpServer::clearTrafficLog() {
    relay_.clearTrafficLog();
    finishEvent();
}

void TcpServer::sendRestartApp(ConnectionId connection, const Client& client) {
    relay_.sendRestartApp(connection, client);
    finishEvent();
}

std::size_t TcpServer::unsentOutputBytes() const {
    return output_.bytes() + queuedMemory_.bytes() + heldBySockets_;
}

std::size_t TcpServer::unsentOutputBytes(ConnectionId connection) const {
    const Connection* found = connectionOf(connection);
    if (found == nullptr) return 0;
    return output_.bytesOf(connection) + found->queued.bytes() +
           static_cast<std::size_t>(found->socket->bytesToWrite());
}

void TcpServer::acceptPending() {
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        if (std::exchange(acceptRetryMs_, 0) != 0) log_.write("연결 수락 재개");
        // A connection reset before it was accepted has no peer left to serve.
        if (socket->peerAddress().isNull()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const ConnectionId connection = nextConnection_++;
        connections_.try_emplace(connection, socket, queuedMemory_);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(kReadBufferSize);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection](qint64 written) {
            heldBySockets_ -= std::min(heldBySockets_, static_cast<std::size_t>(written));
            const QTcpSocket* writer = socketOf(connection);
            if (writer != nullptr && writer->bytesToWrite() == 0) pump(connection);
        });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, connection](QAbstractSocket::SocketError error) {
                    // The peer's close is the end of the stream, not an error.
                    if (error == QAbstractSocket::RemoteHostClosedError) return;
                    relay_.connectionError(connection);
                    finishEvent();
                });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, connection] { endConnection(connection); });
        const QHostAddress peer = socket->peerAddress();
        bool isIpv4 = false;
        const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
        const QString address = isIpv4 ? QHostAddress(ipv4).toString() : peer.toString();
        relay_.connectionOpened(connection, address.toStdString(), socket->peerPort());
        finishEvent();
        // Bytes may have arrived with the connection.
        if (socket->bytesAvailable() > 0) readFrom(connection);
    }
    log_.flush();
}

void TcpServer::acceptFailed() {
    // The listener pauses itself; it resumes after the back-off, and again after a longer one
    // while the error lasts. One line tells the start of the trouble, one its end.
    listener_.pauseAccepting();
    if (acceptRetryMs_ == 0) {
        acceptRetryMs_ = kFirstAcceptRetryMs;
        log_.write("처리되지 않은 오류: 연결 수락 실패 - " + listener_.errorString().toStdString() +
                   " (" + std::to_string(acceptRetryMs_) + "ms 후 다시 시도, 회복될 때까지 반복)");
        log_.flush();
    } else {
        acceptRetryMs_ = std::min(acceptRetryMs_ * 2, kLastAcceptRetryMs);
    }
    acceptRetryTimer_.start(acceptRetryMs_);
}

void TcpServer::readFrom(ConnectionId connection) {
    // Messages left from the last slice go first; the continuation reads on after them.
    if (relay_.hasUnhandledMessages(connection)) return;
    // What the socket holds is bounded by its read buffer, so one pass is bounded too.
    while (QTcpSocket* socket = socketOf(connection)) {
        if (!socket->isOpen()) break;  // cut off or refused during this pass
        const qint64 got =
            socket->read(readBuffer_.data(), static_cast<qint64>(readBuffer_.size()));
        if (got <= 0) break;
        relay_.bytesReceived(connection,
                             std::string_view(readBuffer_.data(), static_cast<std::size_t>(got)));
        finishEvent();
        if (relay_.hasUnhandledMessages(connection)) {
            scheduleMore(connection);
            return;
        }
    }
}

void TcpServer::scheduleMore(ConnectionId connection) {
    busy_.push_back(connection);
    if (std::exchange(continueScheduled_, true)) return;
    // Posted, so that the other sockets, the timers and the console are served first.
    QMetaObject::invokeMethod(
        this, [this] { continueBusyConnections(); }, Qt::QueuedConnection);
}

void TcpServer::continueBusyConnections() {
    continueScheduled_ = false;
    for (std::size_t turns = busy_.size(); turns > 0; --turns) {
        const ConnectionId connection = busy_.front();
        busy_.pop_front();
        if (socketOf(connection) == nullptr) continue;
        relay_.handleMoreMessages(connection);
        finishEvent();
        if (relay_.hasUnhandledMessages(connection)) {
            scheduleMore(connection);
        } else {
            readFrom(connection);
        }
    }
}

void TcpServer::endConnection(ConnectionId connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    QTcpSocket* socket = found->second.socket;
    connections_.erase(found);
    socket->disconnect(this);
    forgetSocketOutput(socket);
    socket->abort();
    socket->deleteLater();
    output_.drop(connection);
    relay_.connectionEnded(connection);
    finishEvent();
}

void TcpServer::scheduleEnd(ConnectionId connection) {
    // The relay is never re-entered from one of its own actions: the end is an event of its own.
    QMetaObject::invokeMethod(
        this, [this, connection] { endConnection(connection); }, Qt::QueuedConnection);
}

TcpServer::Connection* TcpServer::connectionOf(ConnectionId connection) {
    const auto found = connections_.find(connection);
    return found == connections_.end() ? nullptr : &found->second;
}

const TcpServer::Connection* TcpServer::connectionOf(ConnectionId connection) const {
    const auto found = connections_.find(connection);
    return found == connections_.end() ? nullptr : &found->second;
}

QTcpSocket* TcpServer::socketOf(ConnectionId connection) const {
    const Connection* found = connectionOf(connection);
    return found == nullptr ? nullptr : found->socket;
}

void TcpServer::write(ConnectionId connection, std::string_view bytes) {
    const Connection* target = connectionOf(connection);
    if (target == nullptr || target->socket->state() != QAbstractSocket::ConnectedState) return;
    const std::size_t waiting = output_.add(connection, bytes) + target->queued.bytes() +
                                static_cast<std::size_t>(target->socket->bytesToWrite());
    if (waiting > limits_.output.maxPendingOutput) {
        cutOff(connection,
               "출력 대기 데이터가 너무 많음 (수신하지 않는 단말, " + bytesText(waiting) + ")");
        return;
    }
    if (unsentOutputBytes() > limits_.output.unsentBudget) keepOutputWithinBudget();
}

void TcpServer::writeShared(ConnectionId connection, const SharedBytes& bytes) {
    Connection* target = connectionOf(connection);
    if (target == nullptr || target->socket->state() != QAbstractSocket::ConnectedState) return;
    // What this event wrote before the frame goes before it.
    target->queued.pushCopy(output_.take(connection));
    target->queued.push(bytes);
    toPump_.push_back(connection);
    const std::size_t waiting =
        target->queued.bytes() + static_cast<std::size_t>(target->socket->bytesToWrite());
    if (waiting > limits_.output.maxPendingOutput) {
        cutOff(connection,
               "출력 대기 데이터가 너무 많음 (수신하지 않는 단말, " + bytesText(waiting) + ")");
        return;
    }
    if (unsentOutputBytes() > limits_.output.unsentBudget) keepOutputWithinBudget();
}

void TcpServer::keepOutputWithinBudget() {
    while (unsentOutputBytes() > limits_.output.unsentBudget) {
        ConnectionId largest = 0;
        std::size_t largestBytes = 0;
        for (const auto& [id, connection] : connections_) {
            if (connection.socket->state() != QAbstractSocket::ConnectedState) continue;
            const std::size_t bytes = unsentOutputBytes(id);
            if (bytes > largestBytes) {
                largest = id;
                largestBytes = bytes;
            }
        }
        if (largestBytes == 0) return;
        cutOff(largest, "출력 대기 데이터 총량 초과 (전체 " + bytesText(unsentOutputBytes()) +
                            ", 한도 " + bytesText(limits_.output.unsentBudget) + ", 이 연결 " +
                            bytesText(largestBytes) + ")");
    }
}

void TcpServer::cutOff(ConnectionId connection, std::string_view reason) {
    std::string line(reason);
    line.append(" - 연결 종료: ").append(relay_.describeTerminal(connection));
    log_.write(line);
    destroy(connection);
}

void TcpServer::finishEvent() {
    output_.flush(
        [this](ConnectionId connection, std::string_view bytes) { send(connection, bytes); });
    for (std::size_t i = 0; i < toPump_.size(); ++i) pump(toPump_[i]);
    toPump_.clear();
    log_.flush();
}

void TcpServer::send(ConnectionId connection, std::string_view bytes) {
    Connection* target = connectionOf(connection);
    if (bytes.empty() || target == nullptr ||
        target->socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (target->queued.empty() && target->socket->bytesToWrite() == 0) {
        // With nothing waiting, the bytes go out now, saving a pass of the loop; only what the
        // socket does not take is queued.
        const qint64 sent = sendNow(target->socket->socketDescriptor(), bytes);
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        if (bytes.empty()) return;
    }
    target->queued.pushCopy(bytes);
    pump(connection);
}

void TcpServer::pump(ConnectionId connection) {
    Connection* target = connectionOf(connection);
    if (target == nullptr) return;
    QTcpSocket* socket = target->socket;
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    while (!target->queued.empty() && socket->bytesToWrite() == 0) {
        const std::string_view next = target->queued.front();
        const auto sent = static_cast<std::size_t>(sendNow(socket->socketDescriptor(), next));
        if (sent == next.size()) {
            target->queued.consume(sent);
            continue;
        }
        // The socket is full: it gets a piece of the rest and tells when it has written it.
        const std::size_t piece = std::min(next.size() - sent, kSocketPiece);
        socket->write(next.data() + sent, static_cast<qint64>(piece));
        heldBySockets_ += piece;
        target->queued.consume(sent + piece);
    }
    if (target->closing && target->queued.empty()) shutDownWhenSent(connection);
}

void TcpServer::close(ConnectionId connection) {
    Connection* target = connectionOf(connection);
    if (target == nullptr) return;
    // What this event wrote to the connection goes first.
    send(connection, output_.take(connection));
    target->closing = true;
    if (target->queued.empty()) shutDownWhenSent(connection);
}

void TcpServer::shutDownWhenSent(ConnectionId connection) {
    QTcpSocket* socket = socketOf(connection);
    if (socket == nullptr) return;
    // Shuts the sending side down after what the socket holds; the end arrives as a signal.
    const QSignalBlocker blocker(socket);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) scheduleEnd(connection);
}

void TcpServer::destroy(ConnectionId connection) {
    output_.drop(connection);
    if (Connection* target = connectionOf(connection)) {
        target->queued.clear();
        const QSignalBlocker blocker(target->socket);
        forgetSocketOutput(target->socket);
        target->socket->abort();
        scheduleEnd(connection);
    }
}

void TcpServer::forgetSocketOutput(QTcpSocket* socket) {
    heldBySockets_ -= std::min(heldBySockets_, static_cast<std::size_t>(socket->bytesToWrite()));
}

void TcpServer::log(std::string_view line) {
    log_.write(line);
}

void TcpServer::stateChanged() {
    emit serverStateChanged();
}

}  // namespace orvo
