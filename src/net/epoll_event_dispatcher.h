#pragma once

#include <QAbstractEventDispatcher>
#include <atomic>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "net/connection_readiness.h"
#include "net/pass_end_source.h"

class QSocketNotifier;

namespace orvo {

// The event loop of the headless relay on Linux, built on epoll. Qt's default dispatchers hand
// every socket notifier to poll() (through glib or directly) on every pass of the loop and
// look notifiers up by walking a list, so each pass costs time in proportion to the number of
// open connections: with 10,000 idle terminals a relayed message waits behind 10,000 sockets
// that have nothing to say. Here a pass costs only what is ready. The relay's connections are
// watched without socket notifiers (ConnectionReadiness).
//
// A pass sends the posted events, waits for what is ready, hands each ready socket's reports
// over, fires the due timers and ends with the pass-end calls, if one was asked for.
class EpollEventDispatcher final : public QAbstractEventDispatcher,
                                   public ConnectionReadiness,
                                   public PassEndSource {
    Q_OBJECT

  public:
    explicit EpollEventDispatcher(QObject* parent = nullptr);
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

    // ConnectionReadiness
    void addConnection(SocketHandle handle, ConnectionEvents& events,
                       ConnectionId connection) override;
    void watchConnection(SocketHandle handle, bool input, bool output) override;
    void forgetConnection(SocketHandle handle) override;

    // PassEndSource
    void addPassEndCall(PassEndCall& call) override;
    void removePassEndCall(PassEndCall& call) override;
    void askForPassEnd() override;

  protected:
    void connectNotify(const QMetaMethod& signal) override;

  private:
    using Clock = std::chrono::steady_clock;

    // The notifiers of one descriptor; epoll watches one descriptor once.
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        QSocketNotifier* exception = nullptr;
        std::uint32_t events = 0;  // what epoll has been told to report
    };
    // A relay connection's descriptor: small, as every idle terminal has one.
    struct ConnectionWatch {
        ConnectionEvents* events = nullptr;  // none: the descriptor is not a relay connection
        ConnectionId connection = 0;
        std::uint32_t epollEvents = 0;  // what epoll has been told to report
    };
    struct Timer {
        QObject* object;
        qint64 intervalMs;
        Qt::TimerType type;
        Clock::time_point due;
        bool firing = false;  // its handler runs; a nested loop must not fire it again
    };

    void watch(int fd, Watch& entry);
    // Tells epoll to report `wanted` for the descriptor instead of `told`; false if it refused.
    bool changeEpollEvents(int fd, std::uint32_t told, std::uint32_t wanted);
    void activateConnection(int fd, std::uint32_t events);
    // nullptr unless the descriptor is a relay connection's.
    ConnectionWatch* connectionWatch(int fd);
    void activateSockets(int fd, std::uint32_t events);
    static void activate(QSocketNotifier* notifier);
    void endPass();
    int msUntilNextTimer() const;
    bool fireDueTimers();
    // The earliest due time of the timers that are not firing.
    Clock::time_point earliestDue() const;

    int epoll_;
    int wakeFd_;
    std::atomic<bool> interrupted_{false};
    // Set by every wakeUp(), which Qt calls for each posted event: a pass without it has no
    // posted event to send. Set at first for what was posted before the loop ran.
    std::atomic<bool> woken_{true};
    // Whether anything ever connected to awake() or aboutToBlock(): until then a pass of the
    // loop does not emit them (nothing in the relay listens, and each costs a signal's walk).
    std::atomic<bool> passSignalsWatched_{false};
    std::unordered_map<int, Watch> watches_;
    // Indexed by descriptor, which the system keeps dense: no node per connection.
    std::vector<ConnectionWatch> connections_;
    std::unordered_map<int, Timer> timers_;
    // No timer comes due before this; a pass looks at the timers only from then on.
    Clock::time_point nextDue_ = Clock::time_point::max();
    std::vector<PassEndCall*> passEndCalls_;
    bool passEndAsked_ = false;
};

}  // namespace orvo
