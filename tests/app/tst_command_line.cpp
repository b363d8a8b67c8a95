// The arguments that start the program again as it runs: everything it was given, in its order,
// so that a relay comes back with its list of approved terminals and its log file, from
// whichever folder it is started.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_line.h"

using namespace orvo;

class CommandLineTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString startedIn_;

    QString inFolder(const QString& name) const {
        return QDir::toNativeSeparators(folder_.filePath(name));
    }

  private slots:
    void initTestCase() {
        startedIn_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder_.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(startedIn_); }

    void restartArguments_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("restart");
        const QString log = inFolder(QStringLiteral("로그 폴더/relay log.txt"));
        const QString list = inFolder(QStringLiteral("known devices.txt"));
        QTest::newRow("every option in its order, absolute paths as given")
            << QStringList{"--port", "9000",          "--known-devices",
                           list,     "--headless",    "--log-file",
                           log,      "--account-url", "http://accounts.example/"}
            << QStringList{"--port", "9000",          "--known-devices",
                           list,     "--headless",    "--log-file",
                           log,      "--account-url", "http://accounts.example/"};
        QTest::newRow("relative paths against the folder it was started in")
            << QStringList{"--headless", "--log-file", "로그 폴더/relay log.txt", "--known-devices",
                           "known devices.txt"}
            << QStringList{"--headless", "--log-file", log, "--known-devices", list};
        QTest::newRow("an empty log file is no file, not the folder")
            << QStringList{"--headless", "--log-file", ""}
            << QStringList{"--headless", "--log-file", ""};
    }

    void restartArguments() {
        QFETCH(QStringList, given);
        const CommandLine parsed = parseCommandLine(QStringList{"orvo-server"} + given);
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        QTEST(parsed.restartArguments, "restart");
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
