#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>

#include "app/stop_request_listener.h"

namespace orvo {
namespace {

int signalPipe[2] = {-1, -1};

// What the signals asked for since the event loop last looked. Repeated requests collapse into
// one flag each, and a byte goes down the pipe only when no wake-up is pending, so a storm of
// signals neither fills the pipe nor keeps the handler waiting on it.
std::atomic<bool> stopRequested{false};
std::atomic<bool> reloadRequested{false};
std::atomic<bool> wakeUpPending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler must not take a lock");

void onSignal(int signal) {
    // Only async-signal-safe work here; the event loop does the rest.
    const int savedErrno = errno;
    (signal == SIGHUP ? reloadRequested : stopRequested).store(true);
    if (!wakeUpPending.exchange(true)) {
        const char byte = 0;
        // Non-blocking: a full pipe already holds a wake-up.
        [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

// Runs on the event loop when the pipe holds a wake-up.
void takeRequests(const std::function<void()>& reload) {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) continue;
    // Cleared only once the pipe is empty: a signal from here on writes a new byte, and one
    // that came before is seen in its flag below.
    wakeUpPending.store(false);
    if (reloadRequested.exchange(false) && reload) reload();
    if (stopRequested.exchange(false)) QCoreApplication::quit();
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
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    }
    platform_->reload = std::move(reload);
    platform_->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(platform_->notifier.get(), &QSocketNotifier::activated, qApp,
                     [platform = platform_.get()] { takeRequests(platform->reload); });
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
