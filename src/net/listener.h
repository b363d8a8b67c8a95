#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/native_socket.h"
#include "net/server_limits.h"

namespace orvo {

class DiagnosticLog;

// The listening socket on 0.0.0.0. It accepts until the call would block and sorts what fails
// by its cause: a connection that went before it was taken is skipped; running out of
// descriptors, buffers or memory stops watching the socket for a back-off that doubles from
// kFirstRetryMs up to kLastRetryMs while it lasts, with one line when it starts and one when
// accepting works again (a connection taken, or none left waiting). The next episode starts at
// kFirstRetryMs again. Peers that wait meanwhile stay in the backlog. Every connection it takes
// ends by itself once its peer has vanished (DeadPeerLimits).
class Listener : public QObject {
    Q_OBJECT

  public:
    static constexpr int kFirstRetryMs = 100;
    static constexpr int kLastRetryMs = 2000;
    using OnAccepted = std::function<void(AcceptedSocket&&)>;

    Listener(DiagnosticLog& log, DeadPeerLimits deadPeer, OnAccepted onAccepted);
    ~Listener() override;

    // On failure returns false and sets `error` to the reason.
    bool open(std::uint16_t port, std::string& error);
    void close();
    bool isOpen() const { return handle_ != kNoSocket; }
    std::uint16_t port() const;
    // Accepts what waits, unless a back-off runs.
    void acceptPending();
    // Ends a running back-off's pause and tries at once; does nothing otherwise. For the owner
    // to call when it has just closed a connection of its own: that frees the descriptor the
    // back-off waits for, which the pause (up to kLastRetryMs) would otherwise leave unused.
    // Safe to call for every closed connection: it costs one failed call at most while
    // descriptors are still short.
    void retryNow();
    // The pause of the running back-off, 0 while accepting works.
    int backOffMs() const { return retryMs_; }

  private:
    void backOff(const AcceptedSocket& failed);
    void endBackOff();

    DiagnosticLog& log_;
    DeadPeerLimits deadPeer_;
    OnAccepted onAccepted_;
    SocketHandle handle_ = kNoSocket;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retryTimer_;
    int retryMs_ = 0;  // 0 while accepting works
};

}  // namespace orvo
