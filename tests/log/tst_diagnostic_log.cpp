#include <QtTest>
#include <cstdio>

#include "log/diagnostic_log.h"

// Every diagnostic line stays one line, whatever text from a terminal it quotes.
class DiagnosticLogTest : public QObject {
    Q_OBJECT

    static QByteArray written(std::string_view line) {
        std::FILE* file = std::tmpfile();
        {
            orvo::DiagnosticLog log(file);
            log.write(line);
            log.flush();
        }
        std::rewind(file);
        char text[512] = {};
        const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        // Without the time stamp "HH:MM:SS.mmm ".
        return QByteArray(text, qsizetype(got)).mid(13);
    }

  private slots:
    void controlCharactersAreEscaped_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain, with UTF-8")
            << QByteArray("place_order: order_tab - 메인포스 and more than eight bytes")
            << QByteArray("place_order: order_tab - 메인포스 and more than eight bytes\n");
        QTest::newRow("line breaks and a tab")
            << QByteArray("a\nb\r\nc\td") << QByteArray("a\\nb\\r\\nc\\td\n");
        QTest::newRow("terminal escape, late in the line")
            << QByteArray("device id T0123456789\x1b[2J")
            << QByteArray("device id T0123456789\\x1b[2J\n");
        QTest::newRow("delete and a zero byte")
            << QByteArray("x\x7fy", 3) + QByteArray(1, '\0') << QByteArray("x\\x7fy\\x00\n");
    }

    void controlCharactersAreEscaped() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, written);
        QCOMPARE(DiagnosticLogTest::written(std::string_view(line.constData(), line.size())),
                 written);
    }
};

QTEST_APPLESS_MAIN(DiagnosticLogTest)
#include "tst_diagnostic_log.moc"
