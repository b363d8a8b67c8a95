// The headless program under a service manager: it says READY=1 once its port accepts
// connections and STOPPING=1 when it shuts down, on the datagram socket named by NOTIFY_SOCKET,
// and WATCHDOG=1 from its event loop while the manager watches it.
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <thread>

#include "app/service_watchdog.h"
#include "support/bound_datagram_socket.h"
#include "support/unused_port.h"

using orvo::test::BoundDatagramSocket;
using orvo::test::unusedPort;

namespace {

// The program started the way systemd starts it: its own process id in WATCHDOG_PID (the shell
// passes its pid on to the program it becomes), or `watchedPid` when given.
void startWatched(QProcess& relay, const QString& notifySocket, const QString& intervalUsec,
                  const QString& watchedPid, quint16 port) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notifySocket);
    environment.insert(QStringLiteral("WATCHDOG_USEC"), intervalUsec);
    environment.insert(QStringLiteral("WATCHED_PID"), watchedPid);
    relay.setProcessEnvironment(environment);
    relay.setStandardErrorFile(QProcess::nullDevice());
    relay.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("export WATCHDOG_PID=${WATCHED_PID:-$$}; exec \"$0\" \"$@\""),
                 QStringLiteral(ORVO_SERVER_PATH), QStringLiteral("--headless"),
                 QStringLiteral("--port"), QString::number(port)});
}

}  // namespace

class ServiceNotifyTest : public QObject {
    Q_OBJECT

  private slots:
    // The in-process watchdog's manager is this test's alone.
    void cleanup() {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        qunsetenv("WATCHDOG_PID");
    }

    void readyOnceThePortAcceptsAndStoppingAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notify"));
        BoundDatagramSocket manager(path);
        QVERIFY(manager.bound());

        const quint16 port = unusedPort();
        QProcess relay;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), path);
        relay.setProcessEnvironment(environment);
        relay.setStandardErrorFile(QProcess::nullDevice());
        relay.start(ORVO_SERVER_PATH, {"--headless", "--port", QString::number(port)});
        QVERIFY(relay.waitForStarted());

        QCOMPARE(manager.next(10'000), QByteArray("READY=1"));
        // Ready means ready: the port takes a terminal at once.
        QTcpSocket terminal;
        terminal.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(terminal.waitForConnected(1000));

        ::kill(static_cast<pid_t>(relay.processId()), SIGTERM);
        QCOMPARE(manager.next(10'000), QByteArray("STOPPING=1"));
        QVERIFY(relay.waitForFinished(5000));
        QCOMPARE(relay.exitCode(), 0);
    }

    void watchdogPingsOnlyForTheWatchedProcess_data() {
        QTest::addColumn<bool>("watchedIsTheRelay");
        QTest::newRow("the relay is watched") << true;
        QTest::newRow("another process is watched") << false;
    }

    void watchdogPingsOnlyForTheWatchedProcess() {
        QFETCH(bool, watchedIsTheRelay);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notify"));
        BoundDatagramSocket manager(path);
        QVERIFY(manager.bound());
        QProcess relay;
        const QString otherPid = QString::number(QCoreApplication::applicationPid());
        // Every 100 ms.
        startWatched(relay, path, QStringLiteral("200000"),
                     watchedIsTheRelay ? QString() : otherPid, unusedPort());
        QVERIFY(relay.waitForStarted());
        QCOMPARE(manager.next(10'000), QByteArray("READY=1"));

        if (watchedIsTheRelay) {
            for (int ping = 0; ping < 3; ++ping)
                QCOMPARE(manager.next(10'000), QByteArray("WATCHDOG=1"));
        } else {
            // Room for several pings, had any been due.
            QTest::qWait(500);
        }
        ::kill(static_cast<pid_t>(relay.processId()), SIGTERM);
        QByteArray notice = manager.next(10'000);
        while (watchedIsTheRelay && notice == "WATCHDOG=1") notice = manager.next(10'000);
        QCOMPARE(notice, QByteArray("STOPPING=1"));
        QVERIFY(relay.waitForFinished(5000));
        QCOMPARE(relay.exitCode(), 0);
    }

    // Pings come from the event loop alone: while the loop is held, none is sent, however long
    // the hold; once it runs again, they come again.
    void noPingWhileTheEventLoopIsHeld() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notify"));
        BoundDatagramSocket manager(path);
        QVERIFY(manager.bound());
        qputenv("NOTIFY_SOCKET", path.toLocal8Bit());
        qputenv("WATCHDOG_USEC", "100000");
        qputenv("WATCHDOG_PID", QByteArray::number(QCoreApplication::applicationPid()));
        const orvo::ServiceWatchdog watchdog;
        QByteArray ping;
        QVERIFY(QTest::qWaitFor([&] { return !(ping = manager.next(0)).isEmpty(); }, 10'000));
        QCOMPARE(ping, QByteArray("WATCHDOG=1"));

        // Held for ten intervals, without a pass of the loop.
        while (!manager.next(0).isEmpty()) {
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QCOMPARE(manager.next(0), QByteArray());

        QVERIFY(QTest::qWaitFor([&] { return !(ping = manager.next(0)).isEmpty(); }, 10'000));
        QCOMPARE(ping, QByteArray("WATCHDOG=1"));
    }

    void withoutAServiceManagerNothingIsSaid() {
        QProcess relay;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("NOTIFY_SOCKET"));
        relay.setProcessEnvironment(environment);
        const quint16 port = unusedPort();
        relay.start(ORVO_SERVER_PATH, {"--headless", "--port", QString::number(port)});
        QVERIFY(relay.waitForStarted());
        // Serving, and so ready for its stop request (a slow start, as under the sanitizers,
        // may take longer than a fixed pause).
        QVERIFY(QTest::qWaitFor(
            [&] {
                QTcpSocket terminal;
                terminal.connectToHost(QHostAddress::LocalHost, port);
                return terminal.waitForConnected(200);
            },
            10000));
        QCOMPARE(relay.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(relay.processId()), SIGTERM);
        QVERIFY(relay.waitForFinished(5000));
        QCOMPARE(relay.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ServiceNotifyTest)
#include "tst_service_notify.moc"
