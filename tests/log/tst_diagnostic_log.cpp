#include <QtTest>
#include <cstdio>
#include <memory>

#include "log/diagnostic_log.h"
#include "support/recording_event_sink.h"

using orvo::test::RecordingEventSink;

// Every diagnostic line stays one line, whatever text from a terminal it quotes; a line that tells
// the technician of an event also goes to the event sink, and once only to standard error's
// reader.
class DiagnosticLogTest : public QObject {
    Q_OBJECT

    // The lines without their time stamps "HH:MM:SS.mmm ".
    static QStringList linesOf(const QByteArray& text) {
        QStringList lines;
        for (const QByteArray& line : text.split('\n')) {
            if (!line.isEmpty()) lines << QString::fromUtf8(line.mid(13));
        }
        return lines;
    }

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

    void eventLines_data() {
        QTest::addColumn<bool>("replacesStandardError");
        QTest::addColumn<bool>("takes");
        QTest::addColumn<QStringList>("streamLines");
        const QString event = QStringLiteral("포트 9에 연결할 수 없음\\x1b[2J");
        QTest::newRow("a sink beside standard error")
            << false << true << QStringList{"before", event, "after"};
        QTest::newRow("standard error's reader") << true << true << QStringList{"before", "after"};
        QTest::newRow("standard error's reader, not taking it")
            << true << false << QStringList{"before", event, "after"};
    }

    void eventLines() {
        QFETCH(bool, replacesStandardError);
        QFETCH(bool, takes);
        QFETCH(QStringList, streamLines);
        const auto sink = std::make_shared<RecordingEventSink>(
            RecordingEventSink::Behaviour{replacesStandardError, takes});
        std::FILE* file = std::tmpfile();
        QByteArray copied;
        {
            orvo::DiagnosticLog log(file);
            log.reportEventsTo(sink);
            log.copyTo([&](std::string_view lines) { copied.append(lines.data(), lines.size()); });
            log.write("before");
            orvo::TechnicianEvent event{
                orvo::TechnicianEventKind::portUnavailable, "포트 9에 연결할 수 없음\x1b[2J", {}};
            log.writeEvent(event.with(orvo::event_field::port, "9")
                               .with(orvo::event_field::reason, "in\nuse"));
            log.write("after");
            log.flush();
        }
        std::rewind(file);
        QByteArray stream(4096, '\0');
        stream.truncate(qsizetype(std::fread(stream.data(), 1, stream.size(), file)));
        std::fclose(file);
        QCOMPARE(linesOf(stream), streamLines);
        // The log file has every line.
        QCOMPARE(linesOf(copied),
                 (QStringList{"before", "포트 9에 연결할 수 없음\\x1b[2J", "after"}));
        // The sink gets the event as the line tells it, escaped alike.
        QCOMPARE(
            sink->described(),
            QStringList{"3 error | 포트 9에 연결할 수 없음\\x1b[2J | PORT=9 | REASON=in\\nuse"});
    }
};

QTEST_APPLESS_MAIN(DiagnosticLogTest)
#include "tst_diagnostic_log.moc"
