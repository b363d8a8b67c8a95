#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/native_socket.h"

namespace orvo {

class DiagnosticLog;

// The listening socket on 0.0.0.0. It accepts until the call would block and sorts what fails
// by its cause: a connection that went before it was taken is skipped; running out of
// descriptors, buffers or memory stops watching the socket for a back-off that grows from
// kFirstRetryMs to kLastRetryMs while it lasts, with one line when it starts and one when
// accepting works again. Peers that wait meanwhile stay in the backlog.
class Listener : public QObject {
    Q_OBJECT

  public:
    static constexpr int kFirstRetryMs = 100;
    static constexpr int kLastRetryMs = 2000;
    using OnAccepted = std::function<void(AcceptedSocket&&)>;

    Listener(DiagnosticLog& log, OnAccepted onAccepted);
    ~Listener() override;

    // On failure returns false and sets `error` to the reason.
    bool open(std::uint16_t port, std::string& error);
    void close();
    bool isOpen() const { return handle_ != kNoSocket; }
    std::uint16_t port() const;
    // Accepts what waits, unless a back-off runs.
    void acceptPending();

  private:
    void backOff(const AcceptedSocket& failed);

    DiagnosticLog& log_;
    OnAccepted onAccepted_;
    SocketHandle handle_ = kNoSocket;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retryTimer_;
    int retryMs_ = 0;  // 0 while accepting works
};

}  // namespace orvo
