#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "app/stop_request_listener.h"

namespace orvo {
namespace {

int signalPipe[2] = {-1, -1};

// One byte per signal: which request it was.
constexpr char kStop = 1;
constexpr char kReload = 2;

void onSignal(int signal) {
    const char byte = signal == SIGHUP ? kReload : kStop;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

struct StopRequestListener::Platform {
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> reload;
};

StopRequestListener::StopRequestListener(RunningAs, std::function<void()> reload)
    : platform_(std::make_unique<Platform>()) {
    if (signalPipe[0] < 0) {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe);
        ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    }
    platform_->reload = std::move(reload);
    platform_->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(platform_->notifier.get(), &QSocketNotifier::activated, qApp,
                     [platform = platform_.get()] {
                         char requests[64];
                         bool stop = false;
                         bool reload = false;
                         ssize_t got;
                         while ((got = ::read(signalPipe[0], requests, sizeof requests)) > 0) {
                             for (ssize_t i = 0; i < got; ++i)
                                 (requests[i] == kReload ? reload : stop) = true;
                         }
                         if (reload && platform->reload) platform->reload();
                         if (stop) QCoreApplication::quit();
                     });
    setHandler(SIGINT, onSignal);
    setHandler(SIGTERM, onSignal);
    // Without a reload to run, SIGHUP keeps its usual meaning.
    if (platform_->reload) setHandler(SIGHUP, onSignal);
}

StopRequestListener::~StopRequestListener() {
    setHandler(SIGINT, SIG_DFL);
    setHandler(SIGTERM, SIG_DFL);
    if (platform_->reload) setHandler(SIGHUP, SIG_DFL);
}

}  // namespace orvo
