// Lines lost on a standard error nobody reads are told once it takes text again: the line, and
// the technician's event with their number.
#include <QRegularExpression>
#include <QtTest>
#include <memory>

#include "log/log_writer.h"
#include "support/nonblocking_pipe.h"
#include "support/recording_event_sink.h"

using namespace orvo;
using namespace orvo::test;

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
        NonBlockingPipe pipe;
        QVERIFY(pipe.opened());
        const auto sink = std::make_shared<RecordingEventSink>(
            RecordingEventSink::Behaviour{replacesStandardError});
        QByteArray read;
        {
            LogWriter writer(pipe.writeStream(), LogWriter::Mode::background);
            writer.reportEventsTo(sink);
            // Far more than the pipe and the writer's queue hold while nothing is read.
            const std::string line = std::string(1023, 'x') + "\n";
            for (int i = 0; i < 3 * 1024; ++i) writer.push(line);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    read += pipe.drain();
                    return !sink->events().empty();
                },
                10000));
            writer.push("last\n");
            QVERIFY(QTest::qWaitFor(
                [&] {
                    read += pipe.drain();
                    return read.contains("last\n");
                },
                10000));
        }
        // The writer is done: a loss told after "last" is in the pipe by now.
        read += pipe.drain();
        pipe.close();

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
