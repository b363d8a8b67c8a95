#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <QtTest>

namespace orvo::test {

// A terminal on a loopback connection: sends raw text and collects the frames it receives.
class LoopbackTerminal {
  public:
    explicit LoopbackTerminal(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = socket.waitForConnected(5000);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }

    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }

    void registerAs(const QByteArray& productCode, const QByteArray& deviceId) {
        send(R"({"cmd":"register_client","from_product_code":")" + productCode +
             R"(","from_device_id":")" + deviceId + R"("}^EOM^)");
    }

    // The complete frames received so far, terminators removed.
    QList<QByteArray> frames() const {
        QList<QByteArray> result;
        qsizetype at = 0;
        while (true) {
            const qsizetype end = received.indexOf("^EOM^", at);
            if (end < 0) break;
            result << received.mid(at, end - at);
            at = end + 5;
        }
        return result;
    }

    bool waitForFrames(qsizetype count, int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (frames().size() < count && timer.elapsed() < timeoutMs) QTest::qWait(5);
        return frames().size() >= count;
    }

    bool waitForDisconnect(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        return socket.state() == QAbstractSocket::UnconnectedState;
    }

    QTcpSocket socket;
    QByteArray received;
    bool connected = false;
};

}  // namespace orvo::test
