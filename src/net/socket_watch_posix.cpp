#include <QEvent>
#include <QSocketNotifier>

#include "net/direct_socket_report.h"
#include "net/socket_watch.h"

namespace orvo {
namespace {

// A socket notifier that calls its connection directly: no signal connection per terminal. poll
// and epoll report readiness for as long as it lasts, and an error or hang-up wakes both kinds.
class Notifier : public QSocketNotifier, public DirectSocketReport {
  public:
    Notifier(SocketHandle handle, Type type, ConnectionEvents& events, ConnectionId id)
        : QSocketNotifier(handle, type), events_(events), id_(id) {
        setEnabled(false);
    }

    ConnectionEvents& events() const { return events_; }
    ConnectionId id() const { return id_; }

    // The handler may destroy the connection and with it this notifier: nothing is touched
    // after the call.
    void socketReady() override {
        if (type() == Read) {
            events_.readable(id_);
        } else {
            events_.writable(id_);
        }
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::SockAct && event->type() != QEvent::SockClose)
            return QSocketNotifier::event(event);
        socketReady();
        return true;
    }

  private:
    ConnectionEvents& events_;
    ConnectionId id_;
};

}  // namespace

// Kept small: an idle terminal costs one of these.
struct SocketWatch::Platform {
    Platform(SocketHandle handle, ConnectionId id, ConnectionEvents& events)
        : input(handle, QSocketNotifier::Read, events, id) {}

    Notifier input;
    std::unique_ptr<Notifier> output;  // made the first time output waits: most never need one
};

SocketWatch::SocketWatch(SocketHandle handle, ConnectionId connection, ConnectionEvents& events)
    : platform_(std::make_unique<Platform>(handle, connection, events)) {}

SocketWatch::~SocketWatch() = default;

void SocketWatch::stop() {
    platform_.reset();
}

void SocketWatch::watch(bool input, bool output) {
    if (!platform_) return;
    Platform& p = *platform_;
    if (p.input.isEnabled() != input) p.input.setEnabled(input);
    if (output && !p.output)
        p.output = std::make_unique<Notifier>(p.input.socket(), QSocketNotifier::Write,
                                              p.input.events(), p.input.id());
    if (p.output && p.output->isEnabled() != output) p.output->setEnabled(output);
}

}  // namespace orvo
