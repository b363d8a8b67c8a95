// The program itself on Windows: of two consoles started at the same moment (the sign-in's
// automatic start and a double-click) one stays, and the other asks it to show its window and
// ends. The console's lines also go to its log file, in the local application data.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestSingleConsoleWin : public QObject {
    Q_OBJECT

  private slots:
    void twoConsolesStartedAtOnceLeaveOne() {
        QProcess consoles[2];
        for (QProcess& console : consoles) console.setProgram(QStringLiteral(ORVO_SERVER_PROGRAM));
        for (QProcess& console : consoles) console.start();
        for (QProcess& console : consoles) QVERIFY(console.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(consoles[0].state() == QProcess::NotRunning ||
                                     consoles[1].state() == QProcess::NotRunning,
                                 30'000);
        QProcess& second = consoles[0].state() == QProcess::NotRunning ? consoles[0] : consoles[1];
        QProcess& first = &second == &consoles[0] ? consoles[1] : consoles[0];
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already running"));

        const QByteArray raised =
            QStringLiteral("두 번째 콘솔이 시작되어 이 창을 앞으로 가져옵니다").toUtf8();
        QByteArray firstSaid;
        QTRY_VERIFY((firstSaid += first.readAllStandardError()).contains(raised));
        QCOMPARE(first.state(), QProcess::Running);

        const QString localData =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QFile logFile(localData + QStringLiteral("/orvo/orvo-server/logs/orvo-server.log"));
        QVERIFY2(logFile.open(QIODevice::ReadOnly), qPrintable(logFile.fileName()));
        QVERIFY(logFile.readAll().contains(raised));
        const QString roaming = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        QVERIFY(!QFile::exists(roaming + QStringLiteral("/orvo/orvo-server/logs")));
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestSingleConsoleWin)
#include "tst_single_console_win.moc"
