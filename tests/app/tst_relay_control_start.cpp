/*
 * Runs the relay inside the test process, with real preferences, log and server objects, and
 * compares its state and the technician events that a recording sink collects. Each test prepares
 * a temporary folder, connects the sink to the log before the relay starts, and calls startOnce.
 * The log file is opened before the log that writes to it and closed only after that log is
 * destroyed.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "app/tcp_relay_control.h"
#include "log/diagnostic_log.h"
#include "net/tcp_server.h"
#include "platform/preferences.h"
#include "support/recording_event_sink.h"

using namespace orvo;

namespace {

// Keeps order and repeats, so a comparison also catches an event that comes twice or too early.
QList<int> kindsOf(const std::vector<TechnicianEvent>& events) {
    QList<int> kinds;
    for (const TechnicianEvent& event : events) kinds << int(event.kind);
    return kinds;
}

}  // namespace

// The console's first start of the relay with "등록된 장치만 허용" left on: what it does with the
// list it finds; and what the technician is told as the operator pauses and runs the relay.
class RelayControlStartTest : public QObject {
    Q_OBJECT

  private slots:
    // The events are the numeric values of TechnicianEvent's kind: 1 is the relay's start, and 9
    // comes before it when the list has a bad line. Renumbering the kinds breaks these rows.
    void savedListAtStart_data() {
        QTest::addColumn<QByteArray>("file");  // empty: no file at all
        QTest::addColumn<bool>("modeOn");
        QTest::addColumn<int>("approved");
        QTest::addColumn<QList<int>>("events");
        QTest::newRow("the saved list")
            << QByteArray("main_pos POS-1\norder_tab TAB-1\n") << true << 2 << QList<int>{1};
        QTest::newRow("a list with a bad line: nobody until it is mended")
            << QByteArray("main_pos POS-1\nkiosk K\n") << true << 0 << QList<int>{9, 1};
        QTest::newRow("no list: removed on purpose, the mode goes with it")
            << QByteArray() << false << 0 << QList<int>{1};
    }

    void savedListAtStart() {
        QFETCH(QByteArray, file);
        QFETCH(bool, modeOn);
        QFETCH(int, approved);
        QFETCH(QList<int>, events);
        QTemporaryDir dir;
        const QString path = dir.filePath("known_devices.txt");
        // The row without a list leaves the file absent; an empty file would be a different case.
        if (!file.isEmpty()) {
            QFile list(path);
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(file);
        }
        Preferences preferences(dir.filePath("preferences.ini"));
        // Saved before the relay is made, as if left on by an earlier run; each row then says
        // whether it stays on.
        preferences.setKnownDevicesOnly(true);
        std::FILE* logFile = std::tmpfile();
        const auto sink = std::make_shared<test::RecordingEventSink>();
        {
            DiagnosticLog log(logFile);
            log.reportEventsTo(sink);
            PClient clients;
            TcpServer server(log, clients, 0);
            TcpRelayControl relay(server, preferences, log, path);
            relay.startOnce();
            QCOMPARE(relay.knownDevicesOnly(), modeOn);
            QCOMPARE(int(relay.knownDevices().size()), approved);
            // The saved preference must follow the relay's mode, or the next start would begin
            // from a different one.
            QCOMPARE(preferences.knownDevicesOnly(), modeOn);
            QCOMPARE(kindsOf(sink->events()), events);
            server.shutDown();
        }
        // Comes after the inner block, because the log uses this file until it is destroyed.
        std::fclose(logFile);
    }

    void pauseAndRunAreTheRelaysStopAndStart() {
        QTemporaryDir dir;
        Preferences preferences(dir.filePath("preferences.ini"));
        std::FILE* logFile = std::tmpfile();
        const auto sink = std::make_shared<test::RecordingEventSink>();
        {
            DiagnosticLog log(logFile);
            log.reportEventsTo(sink);
            PClient clients;
            TcpServer server(log, clients, 0);
            TcpRelayControl relay(server, preferences, log, dir.filePath("known_devices.txt"));
            relay.startOnce();
            // Port 0 lets the system choose a free port, so the expected texts are built from the
            // one in use.
            const QString port = QString::number(server.serverPort());
            // Each call is made twice: the second pause and the second run must report nothing.
            relay.pause();
            relay.pause();
            relay.run();
            relay.run();
            server.shutDown();
            const QStringList events = sink->described();
            // Start, pause and run make three. The events are read after shutDown, so this also
            // shows that it adds none.
            QCOMPARE(events.size(), 3);
            // The group catches the version in the text, and \1 demands the same one in the
            // VERSION field, so the test needs no fixed version.
            QVERIFY2(events[0].contains(
                         QRegularExpression("^1 notice \\| 릴레이 시작: 버전 (\\S+), 포트 " + port +
                                            " \\| VERSION=\\1 \\| PORT=" + port + "$")),
                     qPrintable(events[0]));
            QCOMPARE(events[1], "2 notice | 릴레이 종료: 포트 " + port + " | PORT=" + port);
            // Only the beginning is compared, which leaves the version and port of the second
            // start unchecked.
            QVERIFY(events[2].startsWith("1 notice | 릴레이 시작: "));
        }
        std::fclose(logFile);
    }
};

QTEST_GUILESS_MAIN(RelayControlStartTest)
#include "tst_relay_control_start.moc"
