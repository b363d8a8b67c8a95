// A detached program gets exactly the arguments it was given, whatever they hold; Windows
// passes them as one command line, so the quoting is checked too.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/process_start.h"
#include "platform/windows_arguments.h"

namespace {

// Arguments a command line could split, merge or change.
const QStringList kAwkwardArguments{
    QStringLiteral("-v2"),
    QStringLiteral("two words"),
    QString(),
    QStringLiteral("say \"hi\""),
    QStringLiteral("C:\\Program Files\\"),
    QStringLiteral("a\\\\\"b"),
    QStringLiteral("back\\slash"),
    QStringLiteral("tab\there"),
    QStringLiteral("오르보 주문접수서버"),
    QStringLiteral("7Jik66W067O0IOyjvOusuOygkeyImOyEnOuyhA=="),
};

QStringList recordedArguments(const QString& folder) {
    QFile file(folder + QStringLiteral("/arguments.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Every line ends in a newline, so the split yields one empty piece too many. For the
    // arguments "a" and "" the file holds "a\n\n", which splits into "a", "", ""; dropping only
    // the last piece keeps the real empty argument.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeLast();  // after the last line's end
    return lines;
}

class ProcessStartTest : public QObject {
    Q_OBJECT

  private slots:
    // The quoting is plain string work and is checked on every platform, even where no command
    // line is built from it.
    void windowsQuoting_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "update_url"
                               << "update_url";
        // Without the pair of quotes an empty argument would vanish from the command line and the
        // ones after it would move up by one.
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("space") << "two words"
                               << "\"two words\"";
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \\\"hi\\\"\"";
        // Backslashes directly before a quote are doubled, and one more escapes the quote itself:
        // the two here become 2 * 2 + 1 = 5. A parser turns those back into two backslashes and a
        // literal quote.
        QTest::newRow("backslashes before a quote") << "a\\\\\"b"
                                                    << "\"a\\\\\\\\\\\"b\"";
        QTest::newRow("backslash elsewhere stays single") << "C:\\dir\\x"
                                                          << "C:\\dir\\x";
        // The space forces quotes, which puts the final backslash right before the closing one.
        // Left single it would escape that quote and the argument would run on into the next.
        QTest::newRow("trailing backslash before the closing quote") << "C:\\Program Files\\"
                                                                     << "\"C:\\Program Files\\\\\"";
        QTest::newRow("Korean without space") << "오르보"
                                              << "오르보";
    }

    void windowsQuoting() {
        QFETCH(QString, argument);
        QTEST(orvo::quotedWindowsArgument(argument), "quoted");
    }

    void theProgramGetsEveryArgumentUnchanged() {
        QTemporaryDir dir;
        // The path of the application support directory can hold spaces and Korean.
        const QString folder = dir.filePath(QStringLiteral("김 철수/updater"));
        // QTemporaryDir creates only its own directory, so both levels below it have to be made
        // before the copy.
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/tq-updater.exe");
        QVERIFY(QFile::copy(QStringLiteral(ORVO_STAND_IN_UPDATER), program));

        QString error;
        QVERIFY2(orvo::startDetachedProcess(program, kAwkwardArguments, &error), qPrintable(error));
        // A detached start does not wait for the program, so the record may appear some time after
        // the call has returned.
        QTRY_VERIFY(QFile::exists(folder + QStringLiteral("/arguments.txt")));
        QCOMPARE(recordedArguments(folder), kAwkwardArguments);
    }

    void aMissingProgramIsReported() {
        QTemporaryDir dir;
        // The updater folder is never created, so the start has to fail, and the error must name
        // the path that was tried.
        const QString program = dir.filePath(QStringLiteral("updater/tq-updater.exe"));
        QString error;
        QVERIFY(!orvo::startDetachedProcess(program, {QStringLiteral("-v2")}, &error));
        QVERIFY(error.contains(program));
    }
};

}  // namespace

QTEST_GUILESS_MAIN(ProcessStartTest)
#include "tst_process_start.moc"
