#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>

namespace orvo::test {

// A terminal on a loopback connection: writes messages with their terminator and collects the
// frames the server sends it.
class LoopbackTerminal {
  public:
    explicit LoopbackTerminal(quint16 port) {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        connected_ = socket_.waitForConnected(3000);
    }

    bool connected() const { return connected_; }

    void send(const QByteArray& json) {
        socket_.write(json + "^EOM^");
        socket_.flush();
    }

    void registerAs(const QString& productCode, const QString& deviceId) {
        send(QStringLiteral("{\"cmd\":\"register_client\",\"message_id\":\"reg-%1\","
                            "\"from_product_code\":\"%2\",\"from_device_id\":\"%1\"}")
                 .arg(deviceId, productCode)
                 .toUtf8());
    }

    void disconnect() { socket_.disconnectFromHost(); }

    // Every complete frame received so far, parsed.
    QList<QJsonObject> frames() const {
        QList<QJsonObject> parsed;
        const QByteArray& text = received_;
        qsizetype start = 0;
        for (qsizetype end = text.indexOf("^EOM^"); end >= 0; end = text.indexOf("^EOM^", start)) {
            parsed.append(QJsonDocument::fromJson(text.mid(start, end - start)).object());
            start = end + 5;
        }
        return parsed;
    }

    QList<QJsonObject> framesWithCmd(const QString& cmd) const {
        QList<QJsonObject> matching;
        for (const QJsonObject& frame : frames()) {
            if (frame.value(QStringLiteral("cmd")).toString() == cmd) matching.append(frame);
        }
        return matching;
    }

    QByteArray received() const { return received_; }

  private:
    QTcpSocket socket_;
    QByteArray received_;
    bool connected_ = false;
};

}  // namespace orvo::test
