#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QSocketNotifier>

#include "net/connection_readiness.h"
#include "net/socket_watch.h"

namespace orvo {
namespace {

// A socket notifier that calls its connection directly: no signal connection per terminal. poll
// and epoll report readiness for as long as it lasts, and an error or hang-up wakes both kinds.
class Notifier : public QSocketNotifier {
  public:
    Notifier(SocketHandle handle, Type type, ConnectionEvents& events, ConnectionId id)
        : QSocketNotifier(handle, type), events_(events), id_(id) {
        setEnabled(false);
    }

    ConnectionEvents& events() const { return events_; }
    ConnectionId id() const { return id_; }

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

}  // namespace

// Kept small: an idle terminal costs one of these.
struct SocketWatch::Platform {
    virtual ~Platform() = default;
    virtual void watch(bool input, bool output) = 0;
};

namespace {

// On a loop that reports readiness to connections itself.
class DirectWatch final : public SocketWatch::Platform {
  public:
    DirectWatch(ConnectionReadiness& readiness, SocketHandle handle, ConnectionId id,
                ConnectionEvents& events)
        : readiness_(readiness), handle_(handle) {
        readiness_.addConnection(handle, events, id);
    }
    ~DirectWatch() override { readiness_.forgetConnection(handle_); }

    void watch(bool input, bool output) override {
        readiness_.watchConnection(handle_, input, output);
    }

  private:
    ConnectionReadiness& readiness_;
    SocketHandle handle_;
};

// On any other loop.
class NotifierWatch final : public SocketWatch::Platform {
  public:
    NotifierWatch(SocketHandle handle, ConnectionId id, ConnectionEvents& events)
        : input_(handle, QSocketNotifier::Read, events, id) {}

    void watch(bool input, bool output) override {
        if (input_.isEnabled() != input) input_.setEnabled(input);
        if (output && !output_)
            output_ = std::make_unique<Notifier>(input_.socket(), QSocketNotifier::Write,
                                                 input_.events(), input_.id());
        if (output_ && output_->isEnabled() != output) output_->setEnabled(output);
    }

  private:
    Notifier input_;
    std::unique_ptr<Notifier> output_;  // made the first time output waits: most never need one
};

std::unique_ptr<SocketWatch::Platform> makeWatch(SocketHandle handle, ConnectionId id,
                                                 ConnectionEvents& events) {
    if (auto* readiness = dynamic_cast<ConnectionReadiness*>(QAbstractEventDispatcher::instance()))
        return std::make_unique<DirectWatch>(*readiness, handle, id, events);
    return std::make_unique<NotifierWatch>(handle, id, events);
}

}  // namespace

SocketWatch::SocketWatch(SocketHandle handle, ConnectionId connection, ConnectionEvents& events)
    : platform_(makeWatch(handle, connection, events)) {}

SocketWatch::~SocketWatch() = default;

void SocketWatch::stop() {
    platform_.reset();
}

void SocketWatch::watch(bool input, bool output) {
    if (platform_) platform_->watch(input, output);
}

}  // namespace orvo
