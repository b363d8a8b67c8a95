// The program itself: a second console in the same session raises the first and ends; the
// console's diagnostic lines also go to its log file.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSingleConsole : public QObject {
    Q_OBJECT

  private:
    // A console of the program in a session of its own, drawn offscreen.
    static void prepare(QProcess& process, const QTemporaryDir& session) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), session.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), session.filePath("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), session.filePath("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), session.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/orvo-bus"));
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(ORVO_SERVER_PROGRAM));
    }

  private slots:
    void aSecondConsoleRaisesTheFirstAndEnds() {
        QTemporaryDir session;
        QFile::setPermissions(session.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        QProcess first;
        prepare(first, session);
        first.start();
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(session.filePath("orvo-server-console")),
                                 10'000);

        QProcess second;
        prepare(second, session);
        second.start();
        QVERIFY(second.waitForFinished(10'000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(said.count('\n'), 1);
        QVERIFY(said.contains("already running"));

        const QByteArray raised =
            QStringLiteral("두 번째 콘솔이 시작되어 이 창을 앞으로 가져옵니다").toUtf8();
        QByteArray firstSaid;
        QTRY_VERIFY((firstSaid += first.readAllStandardError()).contains(raised));
        QCOMPARE(first.state(), QProcess::Running);

        // Started from a desktop nobody reads standard error: the same lines are in its log file.
        QFile logFile(session.filePath("data/orvo/orvo-server/logs/orvo-server.log"));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QByteArray inFile = logFile.readAll();
        QVERIFY(inFile.contains(raised));
        // Standard error may also hold the platform's own warnings, which are not diagnostics.
        for (const QByteArray& line : inFile.split('\n')) QVERIFY(firstSaid.contains(line));
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestSingleConsole)
#include "tst_single_console.moc"
