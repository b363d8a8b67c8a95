#include "platform/single_instance.h"

#include <QLocalSocket>

namespace orvo {
namespace {

constexpr auto kShowRequest = "show\n";
constexpr int kConnectTimeoutMs = 1000;
constexpr int kMaxRequestBytes = 64;

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) {
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this,
                    [this, connection] { readRequest(connection); });
        }
    });
}

bool SingleInstance::askRunningInstanceToShow() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(100);
    return true;
}

void SingleInstance::readRequest(QLocalSocket* connection) {
    if (!connection->canReadLine()) {
        // Whatever else connects here gets no more room than a request needs.
        if (connection->bytesAvailable() > kMaxRequestBytes) connection->abort();
        return;
    }
    const QByteArray line = connection->readLine(kMaxRequestBytes);
    if (line == kShowRequest) emit showRequested();
    connection->disconnectFromServer();
}

}  // namespace orvo
