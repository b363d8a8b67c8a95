#include "net/listener.h"

#include <algorithm>
#include <utility>

#include "log/diagnostic_log.h"

namespace orvo {

Listener::Listener(DiagnosticLog& log, DeadPeerLimits deadPeer, OnAccepted onAccepted)
    : log_(log), deadPeer_(deadPeer), onAccepted_(std::move(onAccepted)) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &Listener::retryNow);
}

Listener::~Listener() {
    close();
}

bool Listener::open(std::uint16_t port, std::string& error) {
    if (isOpen()) return true;
    handle_ = openListeningSocket(port, error);
    if (!isOpen()) return false;
    notifier_ = std::make_unique<QSocketNotifier>(handle_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &Listener::acceptPending);
    return true;
}

void Listener::close() {
    retryTimer_.stop();
    retryMs_ = 0;
    // The notifier leaves before its socket, as the event loop requires.
    notifier_.reset();
    if (isOpen()) closeSocket(std::exchange(handle_, kNoSocket));
}

std::uint16_t Listener::port() const {
    return isOpen() ? boundPort(handle_) : 0;
}

void Listener::acceptPending() {
    while (isOpen() && !retryTimer_.isActive()) {
        AcceptedSocket accepted = acceptConnection(handle_, deadPeer_);
        switch (accepted.result.outcome) {
            case SocketOutcome::done:
                endBackOff();
                onAccepted_(std::move(accepted));
                continue;
            case SocketOutcome::transient:
                continue;
            case SocketOutcome::wouldBlock:
                // Nobody waits, and the call no longer fails: the shortage is over as far as
                // accepting can tell. Kept open, the next shortage would go on at the long pause
                // without a line of its own.
                endBackOff();
                break;
            case SocketOutcome::exhausted:
            case SocketOutcome::failed:
            case SocketOutcome::endOfStream:
                backOff(accepted);
                break;
        }
        break;
    }
    log_.flush();
}

void Listener::retryNow() {
    if (retryMs_ == 0) return;
    retryTimer_.stop();
    if (notifier_) notifier_->setEnabled(true);
    acceptPending();
}

void Listener::backOff(const AcceptedSocket& failed) {
    // Not watched during the back-off: the waiting peers would wake the loop on every pass.
    notifier_->setEnabled(false);
    if (retryMs_ == 0) {
        retryMs_ = kFirstRetryMs;
        const std::string reason = socketErrorText(failed.result.error);
        TechnicianEvent paused{TechnicianEventKind::acceptingPaused,
                               "처리되지 않은 오류: 연결 수락 실패 - " + reason + " (" +
                                   std::to_string(kFirstRetryMs) +
                                   "ms 후 다시 시도, 회복될 때까지 최대 " +
                                   std::to_string(kLastRetryMs) + "ms 간격으로 반복)",
                               {}};
        log_.writeEvent(paused.with(event_field::port, std::to_string(port()))
                            .with(event_field::reason, reason));
    } else {
        retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
    }
    retryTimer_.start(retryMs_);
}

void Listener::endBackOff() {
    if (std::exchange(retryMs_, 0) == 0) return;
    TechnicianEvent resumed{TechnicianEventKind::acceptingResumed, "연결 수락 재개", {}};
    log_.writeEvent(resumed.with(event_field::port, std::to_string(port())));
}

}  // namespace orvo
