#include "support/wire_terminal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <string_view>

#include "support/loopback_connect.h"
#include "support/terminal_frames.h"

namespace orvo::test {
namespace {

constexpr qsizetype kTerminatorSize = sizeof kTerminator - 1;

}  // namespace

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the loop when nothing else does.
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

WireTerminal::WireTerminal(quint16 port) : WireTerminal(connectToLoopback(port)) {}

WireTerminal::WireTerminal(SocketHandle socket) : socket_(socket) {
    if (!connected()) return;
    QObject::connect(&pumpTimer_, &QTimer::timeout, [this] { pump(); });
    pumpTimer_.start(1);
}

WireTerminal::~WireTerminal() {
    if (connected()) closeSocket(socket_);
}

void WireTerminal::send(const QByteArray& json) {
    sendRaw(json + kTerminator);
}

void WireTerminal::sendRaw(const QByteArray& bytes) {
    toSend_ += bytes;
    sendPending();
}

void WireTerminal::registerAs(const QString& productCode, const QString& deviceId) {
    send(registrationMessage(productCode, deviceId));
}

void WireTerminal::resetConnection() {
    if (!connected()) return;
    pumpTimer_.stop();
    resetAndClose(socket_);
    socket_ = kNoSocket;
    if (end_ == End::none) end_ = End::reset;
}

QList<QByteArray> WireTerminal::rawFrames() const {
    return completeFrames(received_);
}

bool WireTerminal::waitForFrames(qsizetype count, int timeoutMs) {
    return runUntil(
        [&] {
            pump();
            return frameCount_ >= count;
        },
        timeoutMs);
}

bool WireTerminal::waitForEnd(int timeoutMs) {
    return runUntil(
        [&] {
            pump();
            return end_ != End::none;
        },
        timeoutMs);
}

void WireTerminal::pump() {
    if (!connected() || end_ != End::none) return;
    sendPending();
    if (reading_) receiveAvailable();
}

void WireTerminal::sendPending() {
    while (unsentBytes() > 0) {
        if (!connected() || end_ != End::none || sendFailed_) return;
        const std::string_view piece(toSend_.constData() + sentUpTo_,
                                     static_cast<std::size_t>(unsentBytes()));
        const SocketResult result = sendGathered(socket_, &piece, 1);
        if (result.outcome == SocketOutcome::wouldBlock) return;
        if (result.outcome != SocketOutcome::done) {
            // The server is gone; reading finds out how it went.
            sendFailed_ = true;
            return;
        }
        sentUpTo_ += static_cast<qsizetype>(result.bytes);
    }
    toSend_.clear();
    sentUpTo_ = 0;
}

void WireTerminal::receiveAvailable() {
    char buffer[64 * 1024];
    while (connected() && end_ == End::none) {
        const SocketResult result = receiveSome(socket_, buffer, sizeof buffer);
        if (result.outcome == SocketOutcome::wouldBlock) return;
        if (result.outcome == SocketOutcome::done) {
            received_.append(buffer, static_cast<qsizetype>(result.bytes));
            countFrames();
            continue;
        }
        // A zero-byte read is the orderly end; an error code means the connection was reset.
        end_ = result.outcome == SocketOutcome::endOfStream && result.error == 0 ? End::inOrder
                                                                                 : End::reset;
        // As a terminal does at the end, so that a server waiting for it is not held up.
        closeSocket(socket_);
        socket_ = kNoSocket;
    }
}

void WireTerminal::countFrames() {
    for (qsizetype at = received_.indexOf(kTerminator, scannedUpTo_); at >= 0;
         at = received_.indexOf(kTerminator, scannedUpTo_)) {
        ++frameCount_;
        scannedUpTo_ = at + kTerminatorSize;
    }
    // A terminator may be split across reads.
    scannedUpTo_ = std::max(scannedUpTo_, received_.size() - (kTerminatorSize - 1));
}

}  // namespace orvo::test
