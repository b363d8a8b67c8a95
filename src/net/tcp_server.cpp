#include "net/tcp_server.h"

#include <QTcpSocket>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include "net/socket_send.h"

namespace orvo {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

TcpServer::TcpServer(DiagnosticLog& log, PClient& clients, quint16 port, QObject* parent)
    : QObject(parent),
      log_(log),
      clients_(clients),
      relay_(*this, clients),
      port_(port),
      readBuffer_(kReadChunk) {
    // Thousands of terminals may connect at once, as after a power cut in the store.
    listener_.setListenBacklogSize(SOMAXCONN);
    connect(&listener_, &QTcpServer::newConnection, this, &TcpServer::acceptPending);
    connect(&listener_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        log_.write("처리되지 않은 오류: 연결 수락 실패 - " + listener_.errorString().toStdString());
        log_.flush();
    });
    heartbeatTimer_.setInterval(kHeartbeatPeriodMs);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] {
        relay_.heartbeat();
        finishEvent();
    });
}

TcpServer::~TcpServer() {
    for (const auto& [connection, socket] : sockets_) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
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
    relay_.serverStarted();
    finishEvent();
    return true;
}

void TcpServer::stopTCPServer() {
    listener_.close();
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

void TcpServer::acceptPending() {
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        const ConnectionId connection = nextConnection_++;
        sockets_.emplace(connection, socket);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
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
}

void TcpServer::readFrom(ConnectionId connection) {
    while (QTcpSocket* socket = socketOf(connection)) {
        const qint64 got =
            socket->read(readBuffer_.data(), static_cast<qint64>(readBuffer_.size()));
        if (got <= 0) break;
        relay_.bytesReceived(connection,
                             std::string_view(readBuffer_.data(), static_cast<std::size_t>(got)));
        finishEvent();
    }
}

void TcpServer::endConnection(ConnectionId connection) {
    const auto found = sockets_.find(connection);
    if (found == sockets_.end()) return;
    QTcpSocket* socket = found->second;
    sockets_.erase(found);
    socket->disconnect(this);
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

QTcpSocket* TcpServer::socketOf(ConnectionId connection) const {
    const auto found = sockets_.find(connection);
    return found == sockets_.end() ? nullptr : found->second;
}

void TcpServer::write(ConnectionId connection, std::string_view bytes) {
    QTcpSocket* socket = socketOf(connection);
    if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState) return;
    output_.add(connection, bytes);
}

void TcpServer::finishEvent() {
    output_.flush(
        [this](ConnectionId connection, std::string_view bytes) { send(connection, bytes); });
    log_.flush();
}

void TcpServer::send(ConnectionId connection, std::string_view bytes) {
    QTcpSocket* socket = socketOf(connection);
    if (bytes.empty() || socket == nullptr || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const auto size = static_cast<qint64>(bytes.size());
    // With nothing queued in Qt the bytes go out now, saving a pass of the loop and the 16 KB
    // chunk Qt would keep for this socket; only what the socket does not take is queued.
    const qint64 sent =
        socket->bytesToWrite() == 0 ? sendNow(socket->socketDescriptor(), bytes) : 0;
    if (sent < size) socket->write(bytes.data() + sent, size - sent);
    if (socket->bytesToWrite() > kMaxPendingOutput) {
        log_.write("출력 대기 데이터가 너무 많음 (수신하지 않는 단말) - 연결 종료");
        destroy(connection);
    }
}

void TcpServer::close(ConnectionId connection) {
    if (QTcpSocket* socket = socketOf(connection)) {
        // What this event wrote to the connection goes first.
        send(connection, output_.take(connection));
        // Shuts the sending side down after the queued output; the end arrives as a signal.
        const QSignalBlocker blocker(socket);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) scheduleEnd(connection);
    }
}

void TcpServer::destroy(ConnectionId connection) {
    output_.drop(connection);
    if (QTcpSocket* socket = socketOf(connection)) {
        const QSignalBlocker blocker(socket);
        socket->abort();
        scheduleEnd(connection);
    }
}

void TcpServer::log(std::string_view line) {
    log_.write(line);
}

void TcpServer::stateChanged() {
    emit serverStateChanged();
}

}  // namespace orvo
