// The shell start used when the updater needs administrator rights passes the same arguments.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/process_start_win.h"

namespace {

// Counterpart of the detached start's test for startThroughShell(). The shell takes its parameters
// as a single string, so the arguments must survive being joined and split again.
class ProcessStartWinTest : public QObject {
    Q_OBJECT

  private slots:
    void theShellStartPassesEveryArgumentUnchanged() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("김 철수/updater"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/tq-updater.exe");
        QVERIFY(QFile::copy(QStringLiteral(ORVO_STAND_IN_UPDATER), program));
        // The empty argument stands in the middle, so losing it would shift the ones after it. The
        // last one has a space and a final backslash, which must not escape its closing quote.
        const QStringList arguments{
            QStringLiteral("-v2"),        QStringLiteral("title"),
            QStringLiteral("two words"),  QString(),
            QStringLiteral("say \"hi\""), QStringLiteral("C:\\Program Files\\")};

        QString error;
        QVERIFY2(orvo::startThroughShell(program, arguments, &error), qPrintable(error));
        // A successful return does not mean the program has already run, so the test waits for its
        // record before reading it.
        QTRY_VERIFY(QFile::exists(folder + QStringLiteral("/arguments.txt")));
        QFile file(folder + QStringLiteral("/arguments.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList recorded = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The record ends with a newline, which leaves an empty piece after the split. Only that
        // one is removed; the empty argument inside the list stays.
        recorded.removeLast();
        QCOMPARE(recorded, arguments);
    }

    void aMissingProgramIsReported() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("updater/tq-updater.exe"));
        QString error;
        // Nothing exists at this path, so the failure must come back as false with the path in the
        // error text, as it does for the detached start.
        QVERIFY(!orvo::startThroughShell(program, {QStringLiteral("-v2")}, &error));
        QVERIFY(error.contains(program));
    }
};

}  // namespace

QTEST_GUILESS_MAIN(ProcessStartWinTest)
#include "tst_process_start_win.moc"
