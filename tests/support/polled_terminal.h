#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include "net/native_socket.h"

namespace orvo::test {

// A terminal on a plain non-blocking socket that moves its bytes itself: on a short timer while
// the test's waits run the event loop, and at every check of a wait. Pausing its reading is then
// simply not reading, and resuming needs no report from the system that input waited (Windows
// under Wine does not repeat one), so a paused reader behaves the same on every platform.
class PolledTerminal {
  public:
    explicit PolledTerminal(quint16 port);
    ~PolledTerminal();
    PolledTerminal(const PolledTerminal&) = delete;
    PolledTerminal& operator=(const PolledTerminal&) = delete;

    bool connected() const { return socket_ != kNoSocket; }
    // Until the server ends the connection or resets it.
    bool isOpen() const { return connected() && !ended_; }

    void send(const QByteArray& json);
    // Queued, and sent as fast as the server takes it.
    void sendRaw(const QByteArray& bytes);
    void registerAs(const QString& productCode, const QString& deviceId);
    qsizetype unsentBytes() const { return toSend_.size() - sentUpTo_; }

    // What the server sends waits in the connection until reading resumes.
    void pauseReading() { reading_ = false; }
    void resumeReading() { reading_ = true; }

    QList<QByteArray> rawFrames() const;
    bool waitForFrames(qsizetype count, int timeoutMs = 5000);
    bool waitForDisconnect(int timeoutMs = 5000);

  private:
    void pump();
    void sendPending();
    void receiveAvailable();

    SocketHandle socket_ = kNoSocket;
    QByteArray toSend_;
    qsizetype sentUpTo_ = 0;
    QByteArray received_;
    bool reading_ = true;
    bool ended_ = false;
    QTimer pumpTimer_;
};

}  // namespace orvo::test
