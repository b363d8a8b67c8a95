#include "support/polled_terminal.h"

#include <QTest>
#include <string_view>

#include "support/loopback_connect.h"
#include "support/terminal_frames.h"

namespace orvo::test {

PolledTerminal::PolledTerminal(quint16 port) : socket_(connectToLoopback(port)) {
    if (!connected()) return;
    QObject::connect(&pumpTimer_, &QTimer::timeout, [this] { pump(); });
    pumpTimer_.start(1);
}

PolledTerminal::~PolledTerminal() {
    if (connected()) closeSocket(socket_);
}

void PolledTerminal::send(const QByteArray& json) {
    sendRaw(json + kTerminator);
}

void PolledTerminal::sendRaw(const QByteArray& bytes) {
    toSend_ += bytes;
    sendPending();
}

void PolledTerminal::registerAs(const QString& productCode, const QString& deviceId) {
    send(registrationMessage(productCode, deviceId));
}

QList<QByteArray> PolledTerminal::rawFrames() const {
    return completeFrames(received_);
}

bool PolledTerminal::waitForFrames(qsizetype count, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            pump();
            return rawFrames().size() >= count;
        },
        timeoutMs);
}

bool PolledTerminal::waitForDisconnect(int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            pump();
            return ended_;
        },
        timeoutMs);
}

void PolledTerminal::pump() {
    if (!isOpen()) return;
    sendPending();
    if (reading_) receiveAvailable();
}

void PolledTerminal::sendPending() {
    while (unsentBytes() > 0) {
        if (!isOpen()) return;
        const std::string_view piece(toSend_.constData() + sentUpTo_,
                                     static_cast<std::size_t>(unsentBytes()));
        const SocketResult result = sendGathered(socket_, &piece, 1);
        if (result.outcome == SocketOutcome::wouldBlock) return;
        if (result.outcome != SocketOutcome::done) {
            ended_ = true;
            return;
        }
        sentUpTo_ += static_cast<qsizetype>(result.bytes);
    }
    toSend_.clear();
    sentUpTo_ = 0;
}

void PolledTerminal::receiveAvailable() {
    char buffer[64 * 1024];
    while (isOpen()) {
        const SocketResult result = receiveSome(socket_, buffer, sizeof buffer);
        if (result.outcome == SocketOutcome::wouldBlock) return;
        if (result.outcome != SocketOutcome::done) {
            ended_ = true;
            return;
        }
        received_.append(buffer, static_cast<qsizetype>(result.bytes));
    }
}

}  // namespace orvo::test
