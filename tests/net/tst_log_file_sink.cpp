// The diagnostic lines' file: the same lines as standard error, rotated by size.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "net/diagnostic_log.h"
#include "net/log_file_sink.h"

using namespace orvo;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("relay.log"));
        LogFileSink sink(100, 3);
        QString error;
        QVERIFY2(sink.open(path, &error), qPrintable(error));
        const auto block = [](char c) { return std::string(60, c) + "\n"; };
        for (char c : {'a', 'b', 'c', 'd'}) sink.write(block(c));

        // Each 61-byte block would take the file past 100 bytes: every block started a file.
        QCOMPARE(contentOf(path), QByteArray::fromStdString(block('d')));
        QCOMPARE(contentOf(path + ".1"), QByteArray::fromStdString(block('c')));
        QCOMPARE(contentOf(path + ".2"), QByteArray::fromStdString(block('b')));
        QVERIFY(!QFile::exists(path + ".3"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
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
