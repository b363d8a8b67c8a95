// The diagnostic lines' file: the same lines as standard error, rotated by size.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "log/diagnostic_log.h"
#include "log/log_file_sink.h"

using namespace orvo;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string block(char c) {
    return std::string(60, c) + "\n";
}

QByteArray blocks(const char* letters) {
    QByteArray content;
    for (const char* c = letters; *c; ++c) content += QByteArray::fromStdString(block(*c));
    return content;
}

// The log files of a sink that keeps three, each file's content by its suffix ("" is the
// current file).
struct KeptFiles {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("relay.log"));
    QByteArray operator[](const char* suffix) const { return contentOf(path + suffix); }
    int count() const { return int(QDir(dir.path()).entryList(QDir::Files).size()); }
};

}  // namespace

class LogFileSinkTest : public QObject {
    Q_OBJECT

  private slots:
    void theFileGetsWhatStandardErrorGets() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new/folder/orvo-server.log"));
        std::FILE* standardError = std::tmpfile();
        {
            LogFileSink sink;
            DiagnosticLog log(standardError);
            QVERIFY(sink.attachTo(log, path));
            log.write("새 연결 127.0.0.1:5000");
            log.write("place_order: order_tab - main_pos");
            log.flush();
            log.write("연결 종료");
        }
        std::rewind(standardError);
        char buffer[1024];
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, standardError);
        std::fclose(standardError);
        QCOMPARE(contentOf(path), QByteArray(buffer, qsizetype(got)));
        QCOMPARE(contentOf(path).count('\n'), 3);
    }

    void filesRotateBySizeAndTheOldestGoes() {
        KeptFiles files;
        LogFileSink sink(100, 3);
        QString error;
        QVERIFY2(sink.open(files.path, &error), qPrintable(error));
        for (char c : {'a', 'b', 'c', 'd'}) sink.write(block(c));

        // Each 61-byte block would take the file past 100 bytes: every block started a file.
        QCOMPARE(files[""], blocks("d"));
        QCOMPARE(files[".1"], blocks("c"));
        QCOMPARE(files[".2"], blocks("b"));
        QCOMPARE(files.count(), 3);
    }

    // A file that cannot be moved (held open by a viewer on Windows) stops the whole rotation:
    // the lines go on into the current file and no older file is pushed out.
    void aFileThatCannotMoveCostsNoFile_data() {
        QTest::addColumn<QString>("heldSuffix");
        QTest::newRow("current file") << QString();
        QTest::newRow("newest older file") << QStringLiteral(".1");
        QTest::newRow("oldest kept file") << QStringLiteral(".2");
    }

    void aFileThatCannotMoveCostsNoFile() {
        QFETCH(QString, heldSuffix);
        KeptFiles files;
        QString held;
        LogFileSink sink(100, 3, [&held](const QString& from, const QString& to) {
            return from != held && LogFileSink::moveFile(from, to);
        });
        QString error;
        QVERIFY2(sink.open(files.path, &error), qPrintable(error));
        for (char c : {'a', 'b', 'c'}) sink.write(block(c));

        held = files.path + heldSuffix;
        // A tenth of the limit later the rotation is tried again, and fails again.
        for (char c : {'d', 'e'}) sink.write(block(c));
        QCOMPARE(files[""], blocks("cde"));
        QCOMPARE(files[".1"], blocks("b"));
        QCOMPARE(files[".2"], blocks("a"));
        QCOMPARE(files.count(), 3);

        held.clear();
        sink.write(block('f'));
        QCOMPARE(files[""], blocks("f"));
        QCOMPARE(files[".1"], blocks("cde"));
        QCOMPARE(files[".2"], blocks("b"));
        QCOMPARE(files.count(), 3);
    }

    // The same with a real reader: on Windows its handle keeps the file from being renamed, on
    // Linux the file rotates under it. Either way every line is kept.
    void aReaderHoldingTheFileLosesNoLine() {
        KeptFiles files;
        LogFileSink sink(100, 3);
        QString error;
        QVERIFY2(sink.open(files.path, &error), qPrintable(error));
        sink.write(block('a'));
        QFile reader(files.path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        for (char c : {'b', 'c'}) sink.write(block(c));
        QCOMPARE(files[".2"] + files[".1"] + files[""], blocks("abc"));
    }

    void anUnwritablePlaceIsReportedAndTheLogGoesOn() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        std::FILE* standardError = std::tmpfile();
        LogFileSink sink;
        DiagnosticLog log(standardError);
        QVERIFY(!sink.attachTo(log, dir.filePath(QStringLiteral("file/below/a/file.log"))));
        log.write("계속");
        log.flush();
        std::rewind(standardError);
        char buffer[1024];
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, standardError);
        std::fclose(standardError);
        const QByteArray said(buffer, qsizetype(got));
        QVERIFY(said.contains("로그 파일을 열지 못했습니다"));
        QVERIFY(said.contains("계속"));
    }
};

QTEST_GUILESS_MAIN(LogFileSinkTest)
#include "tst_log_file_sink.moc"
