#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "net/epoll_event_dispatcher.h"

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
