// The headless program as a systemd service: its technician's events reach the journal's native
// socket with MESSAGE_ID, PRIORITY and their fields, and their lines are then not written to
// standard error (the journal reads that too); ordinary lines still go there. libsystemd always
// sends to /run/systemd/journal/socket, so the program runs in a mount namespace of its own in
// which that path is this test's socket: as root only.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "support/bound_datagram_socket.h"
#include "support/unused_port.h"

using orvo::test::BoundDatagramSocket;
using orvo::test::unusedPort;

namespace {

using Entry = QMap<QString, QString>;

// An entry as the journal's socket receives it, in the native protocol's text form.
Entry entryIn(const QByteArray& datagram) {
    Entry entry;
    for (const QByteArray& field : datagram.split('\n')) {
        const qsizetype equals = field.indexOf('=');
        if (equals > 0)
            entry.insert(QString::fromUtf8(field.left(equals)),
                         QString::fromUtf8(field.mid(equals + 1)));
    }
    return entry;
}

// In the child, before the program: /run/systemd/journal is the test's folder, for it alone.
void enterJournalNamespace(const QByteArray& folder) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 ||
        ::mkdir("/run/systemd", 0755) != 0 || ::mkdir("/run/systemd/journal", 0755) != 0 ||
        ::mount(folder.constData(), "/run/systemd/journal", nullptr, MS_BIND, nullptr) != 0)
        ::_exit(99);
}

// "device:inode" of the file, as systemd names the stream it gives a service.
QString streamNameOf(const QString& path) {
    struct stat status {};
    ::stat(path.toLocal8Bit().constData(), &status);
    return QString("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
}

}  // namespace

class HeadlessJournalTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString standardError_;
    std::unique_ptr<BoundDatagramSocket> journal_;

    // The next entry, or none after the time-out (0: what has arrived already).
    Entry nextEntry(int timeoutMs) { return entryIn(journal_->next(timeoutMs)); }

    // The program with its standard error on a file; JOURNAL_STREAM names that file unless
    // `streamIsJournal` is false.
    void start(QProcess& relay, const QStringList& arguments, bool streamIsJournal = true) {
        QFile(standardError_).open(QIODevice::WriteOnly);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("NOTIFY_SOCKET"));
        environment.insert(QStringLiteral("JOURNAL_STREAM"),
                           streamIsJournal ? streamNameOf(standardError_) : streamNameOf("/"));
        relay.setProcessEnvironment(environment);
        relay.setStandardErrorFile(standardError_);
        const QByteArray folder = dir_.path().toLocal8Bit();
        relay.setChildProcessModifier([folder] { enterJournalNamespace(folder); });
        relay.start(ORVO_SERVER_PATH, QStringList{"--headless"} + arguments);
        QVERIFY(relay.waitForStarted());
    }

    QByteArray standardError() const {
        QFile file(standardError_);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

  private slots:
    void initTestCase() {
        if (::geteuid() != 0) QSKIP("a mount namespace of the program's own needs root");
        const pid_t probe = ::fork();
        if (probe == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
        int status = 0;
        ::waitpid(probe, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            QSKIP("this machine allows no mount namespace");
        standardError_ = dir_.filePath(QStringLiteral("stderr"));
        journal_ = std::make_unique<BoundDatagramSocket>(dir_.filePath(QStringLiteral("socket")));
        QVERIFY(journal_->bound());
    }

    void startAndStopGoToTheJournalOnly() {
        const QString port = QString::number(unusedPort());
        QProcess relay;
        start(relay, {"--port", port});
        const Entry started = nextEntry(10'000);
        QCOMPARE(started.value("MESSAGE_ID"), "48bfecf1f3904482bd775fb62e463303");
        QCOMPARE(started.value("PRIORITY"), "5");
        QCOMPARE(started.value("SYSLOG_IDENTIFIER"), "orvo-server");
        QCOMPARE(started.value("MESSAGE"),
                 QString("릴레이 시작: 버전 %1, 포트 %2").arg(ORVO_EXPECTED_VERSION, port));
        QCOMPARE(started.value("VERSION"), ORVO_EXPECTED_VERSION);
        QCOMPARE(started.value("PORT"), port);

        // An ordinary line still goes to standard error.
        QTcpSocket terminal;
        terminal.connectToHost(QHostAddress::LocalHost, port.toUShort());
        QVERIFY(terminal.waitForConnected(5000));
        QTRY_VERIFY_WITH_TIMEOUT(standardError().contains("새 연결 127.0.0.1:"), 10'000);

        ::kill(pid_t(relay.processId()), SIGTERM);
        const Entry stopped = nextEntry(10'000);
        QCOMPARE(stopped.value("MESSAGE_ID"), "d59b5a5c306049028f2809e6bc036aa0");
        QCOMPARE(stopped.value("PRIORITY"), "5");
        QCOMPARE(stopped.value("MESSAGE"), "릴레이 종료: 포트 " + port);
        QCOMPARE(stopped.value("PORT"), port);
        QVERIFY(relay.waitForFinished(10'000));
        QCOMPARE(relay.exitCode(), 0);
        QVERIFY(nextEntry(0).isEmpty());
        // Nothing is written twice.
        QVERIFY(!standardError().contains("릴레이"));
    }

    void aProgramThatCannotServe_data() {
        QTest::addColumn<bool>("portBusy");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("field");  // the port, or the list's file
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("the port is taken") << true << "67fd47b1208540c8a6164d293c61740e"
                                           << "PORT" << QByteArray("연결할 수 없음");
        QTest::newRow("the list of approved terminals has a bad line")
            << false << "4c44697c893f4b838bab9c6963b9bd9e"
            << "KNOWN_DEVICES_FILE" << QByteArray("번째 줄");
    }

    void aProgramThatCannotServe() {
        QFETCH(bool, portBusy);
        QFETCH(QString, messageId);
        QFETCH(QString, field);
        QFETCH(QByteArray, line);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
        const QString port = QString::number(portBusy ? holder.serverPort() : unusedPort());
        const QString list = dir_.filePath(QStringLiteral("known_devices.txt"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("main_pos POS-1\nkiosk\n");
        file.close();
        QProcess relay;
        start(relay, QStringList{"--port", port} +
                         (portBusy ? QStringList{} : QStringList{"--known-devices", list}));
        const Entry event = nextEntry(10'000);
        QCOMPARE(event.value("MESSAGE_ID"), messageId);
        QCOMPARE(event.value("PRIORITY"), "3");
        QCOMPARE(event.value(field), portBusy ? port : list);
        QVERIFY(event.value("MESSAGE").contains(QString::fromUtf8(line)));
        QVERIFY(relay.waitForFinished(10'000));
        QCOMPARE(relay.exitCode(), 1);
        QVERIFY(!standardError().contains(line));
    }

    void elsewhereTheLinesGoToStandardError() {
        const QString port = QString::number(unusedPort());
        QProcess relay;
        start(relay, {"--port", port}, false);
        QTRY_VERIFY_WITH_TIMEOUT(standardError().contains("릴레이 시작"), 10'000);
        ::kill(pid_t(relay.processId()), SIGTERM);
        QVERIFY(relay.waitForFinished(10'000));
        QVERIFY(standardError().contains("릴레이 종료: 포트 " + port.toUtf8()));
        QVERIFY(nextEntry(0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(HeadlessJournalTest)
#include "tst_headless_journal.moc"
