#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "log/diagnostic_log.h"
#include "net/listener.h"
#include "support/captured_log.h"
#include "support/recording_event_sink.h"

using namespace orvo;

namespace {

// Leaves the process without a free descriptor below its open-file limit, save `spare` ones, for
// as long as it lives. release() frees one more, take() uses one up.
class DescriptorShortage {
  public:
    explicit DescriptorShortage(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        std::vector<int> spares;
        for (int i = 0; i < spare; ++i) spares.push_back(::dup(STDIN_FILENO));
        held_.push_back(::dup(STDIN_FILENO));
        // dup takes the lowest free number: every one below the probe is in use.
        const int probe = ::dup(STDIN_FILENO);
        ::close(probe);
        for (int fd : spares) ::close(fd);
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(probe);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorShortage() {
        for (int fd : held_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

    bool take() {
        const int fd = ::dup(STDIN_FILENO);
        if (fd >= 0) held_.push_back(fd);
        return fd >= 0;
    }
    void release() {
        ::close(held_.back());
        held_.pop_back();
    }

  private:
    rlimit saved_{};
    std::vector<int> held_;
};

int unconnectedSocket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Completes in the kernel's backlog; nothing needs to accept it first.
bool connectTo(int socket, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

// Accepting when the process runs out of descriptors: the one line that states the schedule,
// the back-off that ends with the shortage, and a next shortage that starts short again.
class ListenerBackOffTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CapturedLog> log_;
    std::shared_ptr<test::RecordingEventSink> events_;
    std::unique_ptr<Listener> listener_;
    std::vector<SocketHandle> accepted_;
    std::vector<int> clients_;

    std::uint16_t port() const { return listener_->port(); }

    QString logText() const { return log_->text(); }

    // The lines about accepting, without their time stamps, in order.
    QStringList acceptLines() const {
        QStringList lines;
        for (const QString& line : logText().split('\n')) {
            if (line.contains(QStringLiteral("연결 수락"))) lines.append(line.mid(13));
        }
        return lines;
    }

    static QString failureLine() {
        return QStringLiteral(
                   "처리되지 않은 오류: 연결 수락 실패 - %1 (%2ms 후 다시 시도, 회복될 때까지 "
                   "최대 %3ms 간격으로 반복)")
            .arg(QString::fromLocal8Bit(std::strerror(EMFILE)))
            .arg(Listener::kFirstRetryMs)
            .arg(Listener::kLastRetryMs);
    }

    int connectedClient() {
        clients_.push_back(unconnectedSocket());
        return connectTo(clients_.back(), port()) ? clients_.back() : -1;
    }

  private slots:
    void init() {
        log_ = std::make_unique<test::CapturedLog>();
        events_ = std::make_shared<test::RecordingEventSink>();
        log_->log().reportEventsTo(events_);
        listener_ = std::make_unique<Listener>(
            log_->log(), DeadPeerLimits{},
            [this](AcceptedSocket&& socket) { accepted_.push_back(socket.handle); });
        std::string error;
        QVERIFY2(listener_->open(0, error), error.c_str());
    }

    void cleanup() {
        listener_.reset();
        for (SocketHandle socket : std::exchange(accepted_, {})) closeSocket(socket);
        for (int client : std::exchange(clients_, {})) ::close(client);
        log_.reset();
    }

    void aShortageThatEndsWithNobodyWaitingLeavesTheNextOneShort() {
        QVERIFY(connectedClient() >= 0);
        const int later = unconnectedSocket();
        clients_.push_back(later);
        DescriptorShortage shortage(1);
        // The waiting peer takes the spare descriptor; the call after it finds none.
        QVERIFY(QTest::qWaitFor([&] { return listener_->backOffMs() != 0; }, 5000));
        QCOMPARE(accepted_.size(), std::size_t{1});
        QCOMPARE(acceptLines(), QStringList{failureLine()});
        // Still short: the pause grows.
        QVERIFY(QTest::qWaitFor([&] { return listener_->backOffMs() > Listener::kFirstRetryMs; },
                                5000));

        // A descriptor frees up with nobody waiting: the episode is over.
        closeSocket(accepted_.back());
        accepted_.pop_back();
        listener_->retryNow();
        QCOMPARE(listener_->backOffMs(), 0);
        QCOMPARE(acceptLines().size(), 2);
        QCOMPARE(acceptLines().last(), QStringLiteral("연결 수락 재개"));

        // The next shortage is an episode of its own, with its line, from the first pause.
        QVERIFY(shortage.take());
        QVERIFY(connectTo(later, port()));
        QVERIFY(QTest::qWaitFor([&] { return listener_->backOffMs() != 0; }, 5000));
        QCOMPARE(listener_->backOffMs(), Listener::kFirstRetryMs);
        QCOMPARE(acceptLines(),
                 (QStringList{failureLine(), QStringLiteral("연결 수락 재개"), failureLine()}));
        // Each line is the technician's event.
        const QString port = QString::number(this->port());
        const QString paused = "6 warning | " + failureLine() + " | PORT=" + port +
                               " | REASON=" + QString::fromLocal8Bit(std::strerror(EMFILE));
        QCOMPARE(events_->described(),
                 (QStringList{paused, "7 info | 연결 수락 재개 | PORT=" + port, paused}));
        // Once descriptors are back, the waiting peer is taken.
        shortage.release();
        QVERIFY(QTest::qWaitFor([&] { return accepted_.size() == 1; }, 5000));
    }

    void retryNowTakesAWaitingPeerAtOnce() {
        QVERIFY(connectedClient() >= 0);
        QVERIFY(connectedClient() >= 0);
        DescriptorShortage shortage(0);
        QVERIFY(QTest::qWaitFor([&] { return listener_->backOffMs() != 0; }, 5000));
        QVERIFY(accepted_.empty());

        // A connection of the owner's closes: no need to sit out the pause.
        shortage.release();
        listener_->retryNow();
        QCOMPARE(accepted_.size(), std::size_t{1});
        // The second peer meets the shortage again: a new episode, at the first pause.
        QCOMPARE(listener_->backOffMs(), Listener::kFirstRetryMs);
        QCOMPARE(acceptLines(),
                 (QStringList{failureLine(), QStringLiteral("연결 수락 재개"), failureLine()}));

        // Left alone, the pause ends on its own once a descriptor is free.
        closeSocket(accepted_.back());
        accepted_.pop_back();
        QVERIFY(QTest::qWaitFor([&] { return accepted_.size() == 1; }, 5000));
    }
};

QTEST_MAIN(ListenerBackOffTest)
#include "tst_listener_backoff.moc"
