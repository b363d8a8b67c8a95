#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "net/epoll_event_dispatcher.h"

namespace {

// Counts the reports of the connection watched without a notifier; a report may run `onReport`.
struct CountedEvents final : orvo::ConnectionEvents {
    int reads = 0;
    int writes = 0;
    std::function<void()> onReport;

    void readable(orvo::ConnectionId) override { count(reads); }
    void writable(orvo::ConnectionId) override { count(writes); }
    void closeReported(orvo::ConnectionId) override {}

    void count(int& reports) {
        ++reports;
        if (onReport) onReport();
    }
};

// A connected pair of stream sockets, closed at the end.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends); }
    ~SocketPair() {
        for (int end : ends) ::close(end);
    }
};

orvo::EpollEventDispatcher& dispatcher() {
    return *qobject_cast<orvo::EpollEventDispatcher*>(QAbstractEventDispatcher::instance());
}

}  // namespace

// Everything Qt's network and timer classes need from an event loop, run on the epoll one.
class EpollEventDispatcherTest : public QObject {
    Q_OBJECT

  private slots:
    void runsOnTheEpollDispatcher() {
        QVERIFY(qobject_cast<orvo::EpollEventDispatcher*>(QAbstractEventDispatcher::instance()));
    }

    void timersFireInOrderAndStop() {
        QList<int> fired;
        QTimer periodic;
        periodic.setInterval(10);
        QObject::connect(&periodic, &QTimer::timeout, [&] {
            fired << 10;
            if (fired.count(10) == 3) periodic.stop();
        });
        periodic.start();
        QTimer::singleShot(45, [&] { fired << 45; });
        QTimer::singleShot(5, [&] { fired << 5; });
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 5, 2000);
        QCOMPARE(fired, (QList<int>{5, 10, 10, 10, 45}));
        QVERIFY(clock.elapsed() >= 44);
        QTest::qWait(50);
        QCOMPARE(fired.size(), 5);
        QVERIFY(!periodic.isActive());
    }

    void remainingTimeCountsDown() {
        QTimer timer;
        timer.start(1000);
        QVERIFY(timer.remainingTime() > 900 && timer.remainingTime() <= 1000);
        timer.stop();
        QCOMPARE(timer.remainingTime(), -1);
    }

    void postedEventsAndDeferredDeletesRun() {
        bool ran = false;
        QMetaObject::invokeMethod(
            this, [&] { ran = true; }, Qt::QueuedConnection);
        QPointer<QObject> doomed = new QObject;
        doomed->deleteLater();
        QTRY_VERIFY(ran);
        QTRY_VERIFY(doomed.isNull());
    }

    // The loop has run many passes before anything listens: from then on every pass tells it.
    void passesAreAnnouncedOnceSomethingListens() {
        QTest::qWait(20);
        QSignalSpy awake(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake);
        QSignalSpy aboutToBlock(QAbstractEventDispatcher::instance(),
                                &QAbstractEventDispatcher::aboutToBlock);
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();  // waits for the timer, so at least one pass blocks
        QVERIFY(awake.count() >= 1);
        QVERIFY(aboutToBlock.count() >= 1);
    }

    void nestedLoopEndsOnQuit() {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        loop.exec();
        QVERIFY(clock.elapsed() < 1000);
    }

    // A relay connection is reported on only for what is watched, and not at all once forgotten.
    void connectionsAreReportedWithoutNotifiers() {
        SocketPair pair;
        CountedEvents events;
        dispatcher().addConnection(pair.ends[0], events, 7);
        QVERIFY(::write(pair.ends[1], "x", 1) == 1);
        QTest::qWait(20);
        QCOMPARE(events.reads + events.writes, 0);

        dispatcher().watchConnection(pair.ends[0], true, false);
        QTRY_VERIFY(events.reads > 0);
        QCOMPARE(events.writes, 0);

        dispatcher().watchConnection(pair.ends[0], false, true);
        const int readsBefore = events.reads;
        QTRY_VERIFY(events.writes > 0);
        QCOMPARE(events.reads, readsBefore);

        dispatcher().forgetConnection(pair.ends[0]);
        const int writesBefore = events.writes;
        QTest::qWait(20);
        QCOMPARE(events.writes, writesBefore);
    }

    // Input is reported before room for output; a handler that forgets the connection gets no
    // second report.
    void aForgottenConnectionHearsNoMore() {
        SocketPair pair;
        CountedEvents events;
        events.onReport = [&] { dispatcher().forgetConnection(pair.ends[0]); };
        dispatcher().addConnection(pair.ends[0], events, 7);
        QVERIFY(::write(pair.ends[1], "x", 1) == 1);
        dispatcher().watchConnection(pair.ends[0], true, true);
        QTRY_COMPARE(events.reads, 1);
        QTest::qWait(20);
        QCOMPARE(events.reads, 1);
        QCOMPARE(events.writes, 0);
    }

    // Many connections at once: every socket reads, writes and ends through its own notifiers,
    // which are switched on and off as the sockets work.
    void relaysBytesOverManyConnections() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        std::vector<QTcpSocket*> accepted;
        QObject::connect(&listener, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                accepted.push_back(socket);
                // Echo everything back.
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [socket] { socket->write(socket->readAll()); });
            }
        });

        constexpr int kClients = 200;
        const QByteArray payload(100'000, 'x');
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        std::vector<QByteArray> echoed(kClients);
        for (int i = 0; i < kClients; ++i) {
            auto client = std::make_unique<QTcpSocket>();
            QObject::connect(
                client.get(), &QTcpSocket::readyRead,
                [&echoed, i, socket = client.get()] { echoed[i] += socket->readAll(); });
            client->connectToHost(QHostAddress::LocalHost, listener.serverPort());
            client->write(payload);
            clients.push_back(std::move(client));
            // Stay within the listener's backlog.
            if (i % 25 == 24) QTRY_COMPARE(int(accepted.size()), i + 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::ranges::all_of(
                echoed, [&](const QByteArray& bytes) { return bytes.size() == payload.size(); }),
            10000);
        QVERIFY(
            std::ranges::all_of(echoed, [&](const QByteArray& bytes) { return bytes == payload; }));

        int ended = 0;
        for (QTcpSocket* socket : accepted)
            QObject::connect(socket, &QTcpSocket::disconnected, [&] { ++ended; });
        for (auto& client : clients) client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(ended, kClients, 10000);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication::setEventDispatcher(new orvo::EpollEventDispatcher);
    QCoreApplication application(argc, argv);
    EpollEventDispatcherTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epoll_event_dispatcher.moc"
