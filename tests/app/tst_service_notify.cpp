// The headless program under a service manager: it says READY=1 once its port accepts
// connections and STOPPING=1 when it shuts down, on the datagram socket named by NOTIFY_SOCKET.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstring>

namespace {

// The service manager's end: a datagram socket bound to a path.
class NotifySocket {
  public:
    explicit NotifySocket(const QString& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(),
                    std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() { ::close(fd_); }

    bool bound() const { return bound_; }

    // The next notice, or an empty text after the time-out.
    QByteArray next(int timeoutMs) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1) return {};
        char buffer[512];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? QByteArray(buffer, got) : QByteArray();
    }

  private:
    QString path_;
    int fd_ = -1;
    bool bound_ = false;
};

quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

}  // namespace

class ServiceNotifyTest : public QObject {
    Q_OBJECT

  private slots:
    void readyOnceThePortAcceptsAndStoppingAtTheEnd() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notify"));
        NotifySocket manager(path);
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
