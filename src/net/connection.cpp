#include "net/connection.h"

#include <QEvent>
#include <QSocketNotifier>

namespace orvo {

// A socket notifier that calls its connection directly: no signal connection per terminal.
class SocketWatch : public QSocketNotifier {
  public:
    SocketWatch(SocketHandle handle, Type type, ConnectionEvents& events, ConnectionId id)
        : QSocketNotifier(handle, type), events_(events), id_(id) {}

  protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::SockAct && event->type() != QEvent::SockClose)
            return QSocketNotifier::event(event);
        // The handler may destroy the connection and with it this notifier: nothing is touched
        // after the call.
        if (type() == Read) {
            events_.readable(id_);
        } else {
            events_.writable(id_);
        }
        return true;
    }

  private:
    ConnectionEvents& events_;
    ConnectionId id_;
};

Connection::Connection(ConnectionId id, SocketHandle handle, OutputMemory& memory,
                       ConnectionEvents& events)
    : id_(id),
      handle_(handle),
      input_(std::make_unique<SocketWatch>(handle, QSocketNotifier::Read, events, id)),
      output_(memory),
      events_(events) {}

Connection::~Connection() {
    // The notifiers leave before their socket, as the event loop requires.
    input_.reset();
    output_watch_.reset();
    if (close_ == Close::gracefully) {
        closeSocket(handle_);
    } else {
        resetAndClose(handle_);
    }
}

SocketResult Connection::receive(char* buffer, std::size_t capacity) {
    return receiveSome(handle_, buffer, capacity);
}

void Connection::watchInput(bool on) {
    if (input_->isEnabled() != on) input_->setEnabled(on);
}

SocketResult Connection::flush() {
    SocketResult result;
    std::string_view pieces[kMaxGatheredPieces];
    while (!output_.empty()) {
        const std::size_t count = output_.gather(pieces, kMaxGatheredPieces);
        result = sendGathered(handle_, pieces, count);
        if (result.outcome != SocketOutcome::done) break;
        output_.consume(result.bytes);
        if (result.bytes == 0) {
            result.outcome = SocketOutcome::wouldBlock;
            break;
        }
    }
    if (result.outcome == SocketOutcome::endOfStream || result.outcome == SocketOutcome::failed)
        output_.clear();
    const bool waiting = !output_.empty();
    if (waiting && !output_watch_)
        output_watch_ =
            std::make_unique<SocketWatch>(handle_, QSocketNotifier::Write, events_, id_);
    if (output_watch_ && output_watch_->isEnabled() != waiting) output_watch_->setEnabled(waiting);
    if (!waiting && result.outcome == SocketOutcome::wouldBlock)
        result.outcome = SocketOutcome::done;
    return result;
}

void Connection::startClosing(Clock::time_point deadline) {
    phase_ = Phase::closing;
    deadline_ = deadline;
    watchInput(false);
}

void Connection::stop(Close how) {
    phase_ = Phase::ended;
    close_ = how;
    watchInput(false);
    output_.clear();
    if (output_watch_) output_watch_->setEnabled(false);
}

void Connection::startLingering() {
    shutDownSending(handle_);
    phase_ = Phase::lingering;
    watchInput(true);
}

}  // namespace orvo
