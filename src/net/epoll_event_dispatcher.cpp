#include "net/epoll_event_dispatcher.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <algorithm>
#include <utility>
#include <vector>

namespace orvo {
namespace {

constexpr int kEventsPerPass = 256;

std::uint32_t wantedEvents(const QSocketNotifier* read, const QSocketNotifier* write,
                           const QSocketNotifier* exception) {
    return (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u) | (exception ? EPOLLPRI : 0u);
}

}  // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeFd_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &event);
}

EpollEventDispatcher::~EpollEventDispatcher() {
    ::close(wakeFd_);
    ::close(epoll_);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    interrupted_.store(false);
    const bool passSignals = passSignalsWatched_.load(std::memory_order_relaxed);
    if (passSignals) emit awake();
    if (woken_.exchange(false)) QCoreApplication::sendPostedEvents();

    // Events posted from now on write to wakeFd_, so the wait below ends at once for them. A
    // pass whose end was asked for (by the posted events, or outside a pass) does not wait.
    const bool mayWait =
        flags.testFlag(QEventLoop::WaitForMoreEvents) && !interrupted_.load() && !passEndAsked_;
    if (mayWait && passSignals) emit aboutToBlock();
    epoll_event events[kEventsPerPass];
    int ready = ::epoll_wait(epoll_, events, kEventsPerPass, mayWait ? msUntilNextTimer() : 0);
    if (ready < 0) ready = 0;  // EINTR: a signal; the pass simply ends early

    bool handled = false;
    const bool socketsWanted = !flags.testFlag(QEventLoop::ExcludeSocketNotifiers);
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wakeFd_) {
            eventfd_t count = 0;
            ::eventfd_read(wakeFd_, &count);
            continue;
        }
        if (!socketsWanted) continue;
        activateSockets(fd, events[i].events);
        handled = true;
    }
    if (!flags.testFlag(QEventLoop::X11ExcludeTimers)) handled = fireDueTimers() || handled;
    if (passEndAsked_) endPass();
    return handled;
}

void EpollEventDispatcher::endPass() {
    passEndAsked_ = false;
    // A call may add or remove calls.
    for (std::size_t at = 0; at < passEndCalls_.size(); ++at) passEndCalls_[at]->passEnded();
}

void EpollEventDispatcher::addPassEndCall(PassEndCall& call) {
    passEndCalls_.push_back(&call);
}

void EpollEventDispatcher::removePassEndCall(PassEndCall& call) {
    std::erase(passEndCalls_, &call);
}

void EpollEventDispatcher::askForPassEnd() {
    passEndAsked_ = true;
}

void EpollEventDispatcher::activateConnection(int fd, std::uint32_t events) {
    // The handler may change or forget any descriptor's watch: it is looked up anew.
    const auto reportIf = [this, fd](std::uint32_t watched,
                                     void (ConnectionEvents::*report)(ConnectionId)) {
        const ConnectionWatch* entry = connectionWatch(fd);
        if (entry == nullptr || (entry->epollEvents & watched) == 0) return;
        (entry->events->*report)(entry->connection);
    };
    // As with poll(): a hang-up or an error wakes readers and writers, who then see it.
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) reportIf(EPOLLIN, &ConnectionEvents::readable);
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) reportIf(EPOLLOUT, &ConnectionEvents::writable);
}

void EpollEventDispatcher::activateSockets(int fd, std::uint32_t events) {
    if (connectionWatch(fd) != nullptr) {
        activateConnection(fd, events);
        return;
    }
    // Every activation may change or remove the notifiers of any descriptor: look them up anew.
    const auto notifierOf = [this, fd](QSocketNotifier* Watch::*slot) -> QSocketNotifier* {
        const auto found = watches_.find(fd);
        return found == watches_.end() ? nullptr : found->second.*slot;
    };
    // As with poll(): a hang-up or an error wakes readers and writers, who then see it.
    if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) activate(notifierOf(&Watch::read));
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) activate(notifierOf(&Watch::write));
    if (events & EPOLLPRI) activate(notifierOf(&Watch::exception));
}

void EpollEventDispatcher::activate(QSocketNotifier* notifier) {
    if (notifier == nullptr) return;
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &event);
}

void EpollEventDispatcher::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&QAbstractEventDispatcher::awake) ||
        signal == QMetaMethod::fromSignal(&QAbstractEventDispatcher::aboutToBlock))
        passSignalsWatched_.store(true, std::memory_order_relaxed);
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    Watch& entry = watches_[static_cast<int>(notifier->socket())];
    switch (notifier->type()) {
        case QSocketNotifier::Read:
            entry.read = notifier;
            break;
        case QSocketNotifier::Write:
            entry.write = notifier;
            break;
        case QSocketNotifier::Exception:
            entry.exception = notifier;
            break;
    }
    watch(static_cast<int>(notifier->socket()), entry);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    const int fd = static_cast<int>(notifier->socket());
    const auto found = watches_.find(fd);
    if (found == watches_.end()) return;
    Watch& entry = found->second;
    for (QSocketNotifier** slot : {&entry.read, &entry.write, &entry.exception}) {
        if (*slot == notifier) *slot = nullptr;
    }
    watch(fd, entry);
    if (entry.events == 0) watches_.erase(found);
}

void EpollEventDispatcher::watch(int fd, Watch& entry) {
    const std::uint32_t wanted = wantedEvents(entry.read, entry.write, entry.exception);
    if (changeEpollEvents(fd, entry.events, wanted)) entry.events = wanted;
}

bool EpollEventDispatcher::changeEpollEvents(int fd, std::uint32_t told, std::uint32_t wanted) {
    if (wanted == told) return true;
    epoll_event event{};
    event.events = wanted;
    event.data.fd = fd;
    const int operation = told == 0 ? EPOLL_CTL_ADD : wanted == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    // A descriptor that was closed before its watch went away has already left epoll.
    if (::epoll_ctl(epoll_, operation, fd, &event) != 0 && operation == EPOLL_CTL_ADD) {
        qWarning("EpollEventDispatcher: cannot watch descriptor %d", fd);
        return false;
    }
    return true;
}

EpollEventDispatcher::ConnectionWatch* EpollEventDispatcher::connectionWatch(int fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= connections_.size()) return nullptr;
    ConnectionWatch& entry = connections_[static_cast<std::size_t>(fd)];
    return entry.events != nullptr ? &entry : nullptr;
}

void EpollEventDispatcher::addConnection(SocketHandle handle, ConnectionEvents& events,
                                         ConnectionId connection) {
    const auto fd = static_cast<std::size_t>(handle);
    if (fd >= connections_.size()) connections_.resize(fd + 1);
    connections_[fd] = ConnectionWatch{&events, connection};
}

void EpollEventDispatcher::watchConnection(SocketHandle handle, bool input, bool output) {
    const int fd = static_cast<int>(handle);
    ConnectionWatch* entry = connectionWatch(fd);
    if (entry == nullptr) return;
    const std::uint32_t wanted = (input ? EPOLLIN : 0u) | (output ? EPOLLOUT : 0u);
    if (changeEpollEvents(fd, entry->epollEvents, wanted)) entry->epollEvents = wanted;
}

void EpollEventDispatcher::forgetConnection(SocketHandle handle) {
    const int fd = static_cast<int>(handle);
    ConnectionWatch* entry = connectionWatch(fd);
    if (entry == nullptr) return;
    changeEpollEvents(fd, entry->epollEvents, 0);
    *entry = ConnectionWatch{};
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject* object) {
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(interval);
    timers_[timerId] = Timer{object, interval, timerType, due};
    nextDue_ = std::min(nextDue_, due);
}

bool EpollEventDispatcher::unregisterTimer(int timerId) {
    return timers_.erase(timerId) > 0;
}

bool EpollEventDispatcher::unregisterTimers(QObject* object) {
    return std::erase_if(timers_,
                         [object](const auto& timer) { return timer.second.object == object; }) > 0;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(
    QObject* object) const {
    QList<TimerInfo> found;
    for (const auto& [id, timer] : timers_) {
        if (timer.object == object)
            found.append(TimerInfo(id, static_cast<int>(timer.intervalMs), timer.type));
    }
    return found;
}

int EpollEventDispatcher::remainingTime(int timerId) {
    const auto found = timers_.find(timerId);
    if (found == timers_.end()) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(found->second.due - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void EpollEventDispatcher::wakeUp() {
    woken_.store(true);
    ::eventfd_write(wakeFd_, 1);
}

void EpollEventDispatcher::interrupt() {
    interrupted_.store(true);
    wakeUp();
}

int EpollEventDispatcher::msUntilNextTimer() const {
    // A timer stopped since may leave nextDue_ early: the pass then only looks in vain.
    if (nextDue_ == Clock::time_point::max()) return -1;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(nextDue_ - Clock::now()).count();
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(ms, 0, INT32_MAX));
}

EpollEventDispatcher::Clock::time_point EpollEventDispatcher::earliestDue() const {
    Clock::time_point earliest = Clock::time_point::max();
    for (const auto& [id, timer] : timers_) {
        if (!timer.firing) earliest = std::min(earliest, timer.due);
    }
    return earliest;
}

bool EpollEventDispatcher::fireDueTimers() {
    const Clock::time_point now = Clock::now();
    if (now < nextDue_) return false;
    std::vector<std::pair<Clock::time_point, int>> due;
    for (const auto& [id, timer] : timers_) {
        if (!timer.firing && timer.due <= now) due.emplace_back(timer.due, id);
    }
    std::ranges::sort(due);
    for (const auto& [when, id] : due) {
        // An earlier handler may have stopped this timer.
        auto found = timers_.find(id);
        if (found == timers_.end()) continue;
        Timer& timer = found->second;
        // A timer that fell behind skips the ticks it missed instead of firing in a burst.
        timer.due += std::chrono::milliseconds(timer.intervalMs);
        if (timer.due <= now) timer.due = now + std::chrono::milliseconds(timer.intervalMs);
        timer.firing = true;
        // What a nested loop in the handler waits for: the others, not this one.
        nextDue_ = earliestDue();
        QObject* object = timer.object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        found = timers_.find(id);
        if (found != timers_.end()) {
            found->second.firing = false;
            nextDue_ = std::min(nextDue_, found->second.due);
        }
    }
    nextDue_ = earliestDue();
    return !due.empty();
}

}  // namespace orvo
