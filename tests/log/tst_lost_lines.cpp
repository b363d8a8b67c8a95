// Lines lost on a standard error nobody reads are told once it takes text again: the line, and
// the technician's event with their number.
#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "log/log_writer.h"
#include "support/recording_event_sink.h"

using namespace orvo;
using namespace orvo::test;

namespace {

QByteArray drain(int descriptor) {
    QByteArray text;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::read(descriptor, chunk, sizeof chunk)) > 0) text.append(chunk, got);
    return text;
}

}  // namespace

class LostLinesTest : public QObject {
    Q_OBJECT

  private slots:
    void toldOnceTheStreamTakesTextAgain_data() {
        QTest::addColumn<bool>("replacesStandardError");
        QTest::newRow("a sink beside standard error") << false;
        QTest::newRow("standard error's reader") << true;
    }

    void toldOnceTheStreamTakesTextAgain() {
        QFETCH(bool, replacesStandardError);
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        std::FILE* stream = ::fdopen(ends[1], "w");
        const auto sink = std::make_shared<RecordingEventSink>(
            RecordingEventSink::Behaviour{replacesStandardError});
        QByteArray read;
        {
            LogWriter writer(stream, LogWriter::Mode::background);
            writer.reportEventsTo(sink);
            // Far more than the pipe and the writer's queue hold while nothing is read.
            const std::string line = std::string(1023, 'x') + "\n";
            for (int i = 0; i < 3 * 1024; ++i) writer.push(line);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    read += drain(ends[0]);
                    return !sink->events().empty();
                },
                10000));
            writer.push("last\n");
            QVERIFY(QTest::qWaitFor(
                [&] {
                    read += drain(ends[0]);
                    return read.contains("last\n");
                },
                10000));
        }
        // The writer is done: a loss told after "last" is in the pipe by now.
        read += drain(ends[0]);
        std::fclose(stream);
        ::close(ends[0]);

        // The writer may have been blocked more than once while the lines were pushed: each loss
        // is told after the text that followed it.
        const QStringList events = sink->described();
        QVERIFY(!events.isEmpty());
        for (const QString& event : events) {
            const QRegularExpressionMatch lost =
                QRegularExpression(
                    "^10 warning \\| 진단 로그 (\\d+)줄 유실 \\(출력이 막히거나 "
                    "느림\\) \\| LOST_LINES=(\\d+)$")
                    .match(event);
            QVERIFY2(lost.hasMatch(), qPrintable(event));
            QCOMPARE(lost.captured(1), lost.captured(2));
            QVERIFY(lost.captured(1).toInt() > 0);
        }
        // The line is on standard error unless its reader has the event.
        QCOMPARE(int(read.count("줄 유실")), replacesStandardError ? 0 : int(events.size()));
    }
};

QTEST_GUILESS_MAIN(LostLinesTest)
#include "tst_lost_lines.moc"
