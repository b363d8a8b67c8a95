#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>

namespace orvo::test {

// Why a test whose terminal pauses and resumes its reading does not run under Wine.
inline constexpr char kPausedReaderUnderWine[] =
    "under Wine a test-side QTcpSocket whose reading was paused with setReadBufferSize is not "
    "read again after it resumes (its re-enabled notifier waits for a readiness report that Wine "
    "does not repeat), so the test stalls in its own client. The server is not at fault: "
    "orvo-server.exe under Wine, against a native Linux client that sent 5,000 get_client_list "
    "without reading and then read, delivered all 5,000 replies in 0.7 s and cut nothing; "
    "aTerminalThatReadsIsNeverCutForItsReplies and the burst tests run here";

// A terminal on a loopback connection: writes messages (with their terminator, or raw bytes as a
// broken terminal would) and collects the frames the server sends it.
class LoopbackTerminal {
  public:
    explicit LoopbackTerminal(quint16 port) {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        connected_ = socket_.waitForConnected(3000);
    }

    bool connected() const { return connected_; }

    void send(const QByteArray& json) { sendRaw(json + "^EOM^"); }

    void sendRaw(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }

    void registerAs(const QString& productCode, const QString& deviceId) {
        send(QStringLiteral("{\"cmd\":\"register_client\",\"message_id\":\"reg-%1\","
                            "\"from_product_code\":\"%2\",\"from_device_id\":\"%1\"}")
                 .arg(deviceId, productCode)
                 .toUtf8());
    }

    void disconnect() { socket_.disconnectFromHost(); }

    // Stops taking what the server sends (one byte at most is read), so that it waits in the
    // connection.
    void pauseReading() { socket_.setReadBufferSize(1); }
    void resumeReading() {
        socket_.setReadBufferSize(0);
        // Windows reports input that waited when the reader is re-enabled; to be sure, the
        // waits below also look for input themselves from now on.
        lookForInput_ = true;
    }

    // Every complete frame received so far, as received, terminators removed.
    QList<QByteArray> rawFrames() const {
        QList<QByteArray> frames;
        qsizetype start = 0;
        for (qsizetype end = received_.indexOf("^EOM^"); end >= 0;
             end = received_.indexOf("^EOM^", start)) {
            frames.append(received_.mid(start, end - start));
            start = end + 5;
        }
        return frames;
    }

    // Every complete frame received so far, parsed.
    QList<QJsonObject> frames() const {
        QList<QJsonObject> parsed;
        for (const QByteArray& frame : rawFrames())
            parsed.append(QJsonDocument::fromJson(frame).object());
        return parsed;
    }

    bool waitForFrames(qsizetype count, int timeoutMs = 5000) {
        return QTest::qWaitFor(
            [&] {
                if (lookForInput_) socket_.waitForReadyRead(5);
                return rawFrames().size() >= count;
            },
            timeoutMs);
    }

    bool waitForDisconnect(int timeoutMs = 5000) {
        return QTest::qWaitFor(
            [&] {
                if (lookForInput_) socket_.waitForReadyRead(5);
                return socket_.state() == QAbstractSocket::UnconnectedState;
            },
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
    bool lookForInput_ = false;
};

}  // namespace orvo::test
