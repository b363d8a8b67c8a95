/*
 * Writes lines through DiagnosticLog into a temporary file, reads the file back and compares it
 * byte for byte with the expected text. Two data-driven tests pass their rows through written(),
 * which builds a log for one line, ends it and only then reads the file. One holds text that must
 * be escaped, the other text that comes close to it and must stay as it is. The last test adds an
 * event sink and a copy function to one log and compares what the stream, the copy and the sink
 * each received.
 */
#include <QtTest>
#include <cstdio>
#include <memory>

#include "log/diagnostic_log.h"
#include "support/recording_event_sink.h"

using orvo::test::RecordingEventSink;

// Every diagnostic line stays one line and reads as written, whatever text from a terminal it
// quotes; a line that tells the technician of an event also goes to the event sink, and once
// only to standard error's reader.
class DiagnosticLogTest : public QObject {
    Q_OBJECT

    enum class Way { inAnEvent, fromAnyThread };

    // The lines without their time stamps "HH:MM:SS.mmm ".
    static QStringList linesOf(const QByteArray& text) {
        // The stamp and its space take 13 bytes, so the text starts at index 13. The line break at
        // the end leaves an empty last piece, which is skipped.
        QStringList lines;
        for (const QByteArray& line : text.split('\n')) {
            if (!line.isEmpty()) lines << QString::fromUtf8(line.mid(13));
        }
        return lines;
    }

    // Returns what one line becomes in the file, line break included, by the chosen way of
    // writing.
    static QByteArray written(const QByteArray& line, Way way) {
        const std::string_view quoted(line.constData(), std::size_t(line.size()));
        std::FILE* file = std::tmpfile();
        {
            // The block ends the log before the file is read, so nothing can still be held back in
            // it. The file itself stays open, as the caller of the log owns it.
            orvo::DiagnosticLog log(file);
            if (way == Way::inAnEvent) {
                log.write(quoted);
                log.flush();
            } else {
                // No flush follows here: a line written this way must reach the file without one,
                // at the latest when the log ends.
                log.writeFromAnyThread(quoted);
            }
        }
        // C requires a repositioning between writing to a stream and reading from it, and the
        // reading has to start at the first byte.
        std::rewind(file);
        // Holds at most 511 bytes, stamp included, so a longer test line would come back cut and
        // fail its comparison.
        char text[512] = {};
        // The count read, not a terminating zero, gives the length of the result, so a zero byte
        // that reached the file unescaped would show up.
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
        QTest::newRow("delete, late in the line") << QByteArray("device id T0123456789\x7f")
                                                  << QByteArray("device id T0123456789\\x7f\n");
        // The zero byte is appended as an array of its own, because a QByteArray made from a plain
        // literal ends at the first zero.
        QTest::newRow("delete and a zero byte")
            << QByteArray("x\x7fy", 3) + QByteArray(1, '\0') << QByteArray("x\\x7fy\\x00\n");

        // C1 controls, the line and paragraph separators and the bidirectional controls: each
        // alone (a line shorter than eight bytes), within a long line and at its end.
        const char32_t escaped[] = {0x0080, 0x0085, 0x009B, 0x009F, 0x061C, 0x200E, 0x200F, 0x2028,
                                    0x2029, 0x202A, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
        for (const char32_t codePoint : escaped) {
            const QByteArray encoded = QString::fromUcs4(&codePoint, 1).toUtf8();
            const QByteArray escape =
                "\\u" + QByteArray::number(uint(codePoint), 16).rightJustified(4, '0');
            const QByteArray name = "U+" + QByteArray::number(uint(codePoint), 16);
            QTest::newRow(name + " alone") << encoded << escape + "\n";
            QTest::newRow(name + " within a long line")
                << "device id 주방-" + encoded + "01, and more text after it"
                << "device id 주방-" + escape + "01, and more text after it\n";
            QTest::newRow(name + " ending a long line")
                << "device id 주방-01 " + encoded << "device id 주방-01 " + escape + "\n";
        }
    }

    void controlCharactersAreEscaped() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, written);
        // The fetched variable hides the function of the same name, hence the class name in the
        // call.
        QCOMPARE(DiagnosticLogTest::written(line, Way::inAnEvent), written);
        QCOMPARE(DiagnosticLogTest::written(line, Way::fromAnyThread), written);
    }

    // Characters beside the escaped ranges, text of other scripts and bytes that are not
    // valid UTF-8 are written byte for byte as they came (apart from the C0 escapes).
    void everythingElseIsKeptAsItCame_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("written");
        // Neighbours of the escaped ranges, to catch a bound that is off by one: 0x061B and 0x061D
        // lie on either side of 0x061C, and 0x2065 and 0x206A enclose 0x2066 to 0x2069.
        for (const char32_t codePoint : {0x007Eu, 0x00A0u, 0x061Bu, 0x061Du, 0x200Du, 0x2010u,
                                         0x2026u, 0x2027u, 0x202Fu, 0x2065u, 0x206Au}) {
            const QByteArray encoded = QString::fromUcs4(&codePoint, 1).toUtf8();
            QTest::newRow("U+" + QByteArray::number(codePoint, 16))
                << "before " + encoded + " after"
                << "before " + encoded + " after\n";
        }
        QTest::newRow("Korean") << QByteArray("주문 전송: 주방 태블릿 → 메인포스")
                                << QByteArray("주문 전송: 주방 태블릿 → 메인포스\n");
        QTest::newRow("plain ASCII") << QByteArray("place_order: order_tab - main_pos")
                                     << QByteArray("place_order: order_tab - main_pos\n");
        QTest::newRow("other scripts")
            << QByteArray("café Ωμέγα שלום") << QByteArray("café Ωμέγα שלום\n");
        // 0xC2 could begin a C1 control, but no byte follows it, so it is kept.
        QTest::newRow("lone 0xC2 at the end")
            << QByteArray("device id T01\xc2") << QByteArray("device id T01\xc2\n");
        QTest::newRow("0xE2 0x80 at the end")
            << QByteArray("device id T01\xe2\x80") << QByteArray("device id T01\xe2\x80\n");
        // The line breaks end both unfinished characters. They are escaped themselves, while the
        // bytes before them stay.
        QTest::newRow("cut U+202E before a line break")
            << QByteArray("T01\xe2\x80\n\xc2\r") << QByteArray("T01\xe2\x80\\n\xc2\\r\n");
        // The first 0xC2 is kept alone and the second begins a character anew: with 0x85 it makes
        // U+0085. Skipping two bytes after the failed match would miss it.
        QTest::newRow("0xC2 before a byte that cannot follow it")
            << QByteArray("T01 \xc2\xc2\x85") << QByteArray("T01 \xc2\\u0085\n");
        // 0x85 and 0x9B are C1 code points, but as bare bytes without 0xC2 before them they are
        // not those characters in UTF-8.
        QTest::newRow("stray continuation bytes")
            << QByteArray("T01 \x80\x85\x9b\xae end") << QByteArray("T01 \x80\x85\x9b\xae end\n");
        // The bits of these three bytes add up to 0x85, but UTF-8 allows only the shortest form,
        // so they count as invalid bytes and not as the control.
        QTest::newRow("U+0085 in an overlong form")
            << QByteArray("T01 \xe0\x82\x85 end") << QByteArray("T01 \xe0\x82\x85 end\n");
    }

    void everythingElseIsKeptAsItCame() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, written);
        QCOMPARE(DiagnosticLogTest::written(line, Way::inAnEvent), written);
    }

    // The event's line is left out of the stream only when the sink replaces standard error and
    // also takes the event. If it refuses, the line goes to the stream after all, so the event is
    // not lost.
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
        // Declared outside the block because the copy function refers to it for as long as the log
        // lives.
        QByteArray copied;
        {
            orvo::DiagnosticLog log(file);
            log.reportEventsTo(sink);
            log.copyTo([&](std::string_view lines) { copied.append(lines.data(), lines.size()); });
            // The plain lines around the event show that it keeps its place in the order and that
            // only its own line can be missing.
            log.write("before");
            orvo::TechnicianEvent event{
                orvo::TechnicianEventKind::portUnavailable, "포트 9에 연결할 수 없음\x1b[2J", {}};
            // The line break in the reason shows that field values are escaped like the message
            // before the sink gets them.
            log.writeEvent(event.with(orvo::event_field::port, "9")
                               .with(orvo::event_field::reason, "in\nuse"));
            log.write("after");
            log.flush();
        }
        std::rewind(file);
        QByteArray stream(4096, '\0');
        // Cuts the buffer to the bytes read, so none of its 4096 zeros are taken for a line.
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

// No application object is made, so everything tested here has to work without an event loop.
QTEST_APPLESS_MAIN(DiagnosticLogTest)
#include "tst_diagnostic_log.moc"
