#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>

#include "support/terminal_frames.h"

namespace orvo::test {

// A terminal on a loopback connection: writes messages (with their terminator, or raw bytes as a
// broken terminal would) and collects the frames the server sends it.
class LoopbackTerminal {
  public:
    // `from` is the terminal's own address: any of the loopback range, so that a test can play
    // terminals of several addresses.
    explicit LoopbackTerminal(quint16 port, const QString& from = QStringLiteral("127.0.0.1")) {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        socket_.bind(QHostAddress(from));
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        connected_ = socket_.waitForConnected(3000);
    }

    bool connected() const { return connected_; }

    void send(const QByteArray& json) { sendRaw(json + kTerminator); }

    void sendRaw(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }

    void registerAs(const QString& productCode, const QString& deviceId) {
        send(registrationMessage(productCode, deviceId));
    }

    void disconnect() { socket_.disconnectFromHost(); }

    // Every complete frame received so far, as received, terminators removed.
    QList<QByteArray> rawFrames() const { return completeFrames(received_); }

    // Every complete frame received so far, parsed.
    QList<QJsonObject> frames() const {
        QList<QJsonObject> parsed;
        for (const QByteArray& frame : rawFrames())
            parsed.append(QJsonDocument::fromJson(frame).object());
        return parsed;
    }

    bool waitForFrames(qsizetype count, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return rawFrames().size() >= count; }, timeoutMs);
    }

    bool waitForDisconnect(int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                               timeoutMs);
    }

    QList<QJsonObject> framesWithCmd(const QString& cmd) const {
        QList<QJsonObject> matching;
        for (const QJsonObject& frame : frames()) {
            if (frame.value(QStringLiteral("cmd")).toString() == cmd) matching.append(frame);
        }
        return matching;
    }

    QByteArray received() const { return received_; }
    QTcpSocket& socket() { return socket_; }

  private:
    QTcpSocket socket_;
    QByteArray received_;
    bool connected_ = false;
};

}  // namespace orvo::test
