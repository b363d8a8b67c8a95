#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>

#include "net/native_socket.h"

namespace orvo::test {

// Runs the event loop until `done` holds or the time is up. Unlike QTest::qWaitFor it never
// sleeps between passes, so terminals on this thread move bulk data as fast as the system does.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A terminal on a plain non-blocking socket that moves its bytes itself: on a short timer while
// the test's waits run the event loop, and at every check of a wait. Pausing its reading is then
// simply not reading, and resuming needs no report from the system that input waited (Windows
// under Wine does not repeat one), so a paused reader behaves the same on every platform. It
// tells how the server ended its connection, and can end the connection itself with a reset, as
// a terminal that loses power or is killed does.
class WireTerminal {
  public:
    enum class End { none, inOrder, reset };

    // Connected to 127.0.0.1 at the port.
    explicit WireTerminal(quint16 port);
    // On a socket connected already (non-blocking), which it owns from now on; kNoSocket: never
    // connected.
    explicit WireTerminal(SocketHandle socket);
    ~WireTerminal();
    WireTerminal(const WireTerminal&) = delete;
    WireTerminal& operator=(const WireTerminal&) = delete;

    // Its socket is open: connected, and not yet ended by either side.
    bool connected() const { return socket_ != kNoSocket; }
    // How the connection ended: an end of stream after everything the server sent, or a reset.
    End end() const { return end_; }
    // The server refused what was sent, so it has ended the connection even while reading is
    // paused; reading tells how. Nothing more is sent.
    bool sendFailed() const { return sendFailed_; }

    void send(const QByteArray& json);
    // Queued, and sent as fast as the server takes it.
    void sendRaw(const QByteArray& bytes);
    void registerAs(const QString& productCode, const QString& deviceId);
    // What the server has not taken yet (or never will, once sending failed).
    qsizetype unsentBytes() const { return toSend_.size() - sentUpTo_; }

    // What the server sends waits in the connection until reading resumes.
    void pauseReading() { reading_ = false; }
    void resumeReading() { reading_ = true; }
    // Closes at once with a reset; what was sent before it may still reach the server.
    void resetConnection();

    qsizetype frameCount() const { return frameCount_; }
    // Every complete frame received so far, terminators removed.
    QList<QByteArray> rawFrames() const;
    QByteArray received() const { return received_; }
    bool waitForFrames(qsizetype count, int timeoutMs = 5000);
    bool waitForEnd(int timeoutMs = 5000);

  private:
    void pump();
    void sendPending();
    void receiveAvailable();
    void countFrames();

    SocketHandle socket_ = kNoSocket;
    QByteArray toSend_;
    qsizetype sentUpTo_ = 0;
    bool sendFailed_ = false;
    QByteArray received_;
    qsizetype scannedUpTo_ = 0;
    qsizetype frameCount_ = 0;
    bool reading_ = true;
    End end_ = End::none;
    QTimer pumpTimer_;
};

}  // namespace orvo::test
