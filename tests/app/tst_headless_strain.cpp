#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/loopback_terminal.h"
#include "support/nonblocking_pipe.h"
#include "support/relay_process.h"

using namespace orvo::test;

namespace {

const QByteArray kGetMainPos = "{\"cmd\":\"get_main_pos\"}";

// Every line of the text is a diagnostic line: a time stamp, then the text; none is a toolkit
// message in its own format, and no connection is logged without its peer.
void verifyDiagnosticLines(const QByteArray& text) {
    static const QRegularExpression stamped("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\S");
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty()) continue;
        QVERIFY2(stamped.match(QString::fromUtf8(line)).hasMatch(), line.constData());
        QVERIFY2(!line.contains("새 연결 :"), line.constData());
    }
}

// The processor time a process has used so far, user and system, in clock ticks.
long processorTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

}  // namespace

// The headless program on a bad day: its standard error closed or never read, no descriptors
// left, terminals that never finish their messages, a storm of reload requests.
class HeadlessStrainTest : public QObject {
    Q_OBJECT

  private slots:
    void aClosedStandardErrorCostsNoOrders() {
        RelayProcess server(RelayProcess::Diagnostics::keep);
        server.process().closeReadChannel(QProcess::StandardError);
        LoopbackTerminal mainPos(server.port());
        mainPos.registerAs("main_pos", "M1");
        QVERIFY(mainPos.waitForFrames(1));
        LoopbackTerminal tablet(server.port());
        tablet.registerAs("order_tab", "T1");
        QVERIFY(tablet.waitForFrames(1));
        tablet.send(
            "{\"cmd\":\"place_order\",\"from_product_code\":\"order_tab\",\"to_product_code\":"
            "\"main_pos\"}");
        QVERIFY(mainPos.waitForFrames(2));
        QVERIFY(server.isRunning());
        QVERIFY(server.stop());
    }

    void aStandardErrorNobodyReadsLosesLinesNotOrders() {
        NonBlockingPipe standardError;
        QVERIFY(standardError.opened());
        RelayProcess server(RelayProcess::Diagnostics::discard,
                            {{}, [&] { ::dup2(standardError.writeEnd(), STDERR_FILENO); }});
        standardError.closeWriteEnd();
        QVERIFY(server.isRunning());
        // Far more lines than the pipe and the log's queue hold.
        constexpr int kRequests = 60000;
        LoopbackTerminal terminal(server.port());
        QByteArray many;
        for (int i = 0; i < kRequests; ++i) many += kGetMainPos + "^EOM^";
        terminal.sendRaw(many);
        QVERIFY(terminal.waitForFrames(kRequests, 20000));
        // Once the lines are read again, one of them tells how many were lost.
        QByteArray text;
        QVERIFY(QTest::qWaitFor(
            [&] {
                text += standardError.drain();
                return text.contains("진단 로그 ");
            },
            5000));
        QVERIFY2(
            QString::fromUtf8(text).contains(QRegularExpression(
                "\\d\\d\\.\\d\\d\\d 진단 로그 [1-9]\\d*줄 유실 \\(출력이 막히거나 느림\\)\\n")),
            text.right(300).constData());
        terminal.send(kGetMainPos);
        QVERIFY(terminal.waitForFrames(kRequests + 1));
        standardError.close();
        QVERIFY(server.stop());
    }

    void acceptingResumesAfterDescriptorsRanOut() {
#ifdef ORVO_SANITIZED_SERVER
        // The sanitizers test memory through a pipe of their own: in a process without a free
        // descriptor they report errors that are none.
        QSKIP("the sanitized server cannot run out of descriptors");
#endif
        // The server starts with standard input, output and error only, as from a shell.
        // The crowd shares the loopback address, and its new connections are counted by their
        // lines.
        RelayProcess server(RelayProcess::Diagnostics::keep,
                            {"peer_lines_per_address=1000,peer_lines_in_all=1000", [] {
                                 for (int descriptor = 3; descriptor < 1024; ++descriptor)
                                     ::close(descriptor);
                                 const rlimit few{40, 40};
                                 ::setrlimit(RLIMIT_NOFILE, &few);
                             }});
        QVERIFY(server.isRunning());
        QByteArray text;
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 60; ++i) {
            crowd.push_back(std::make_unique<QTcpSocket>());
            crowd.back()->connectToHost(QHostAddress::LocalHost, server.port());
        }
        // The server takes what its descriptors allow; the rest waits in the backlog.
        QVERIFY(QTest::qWaitFor(
            [&] {
                text += server.readDiagnostics();
                return text.count("새 연결") >= 25;
            },
            5000));
        // Out of descriptors with peers waiting, the server waits for its back-off instead of
        // trying again and again: a busy loop would use the whole second.
        const long ticksBefore = processorTicks(server.process().processId());
        QTest::qWait(1000);
        const long ticksUsed = processorTicks(server.process().processId()) - ticksBefore;
        QVERIFY2(ticksUsed < sysconf(_SC_CLK_TCK) / 4, qPrintable(QString::number(ticksUsed)));
        // Some of the crowd leave with a reset before they were ever accepted.
        for (auto& socket : crowd) {
            const linger reset{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                         sizeof reset);
            socket->abort();
        }
        LoopbackTerminal newcomer(server.port());
        newcomer.send(kGetMainPos);
        QVERIFY(newcomer.waitForFrames(1, 10000));
        // Ordinary accepts after the episode say nothing of it.
        for (int i = 0; i < 5; ++i) {
            LoopbackTerminal later(server.port());
            later.send(kGetMainPos);
            QVERIFY(later.waitForFrames(1));
        }
        QTest::qWait(100);
        text += server.readDiagnostics();
        // One line when an episode starts, one when it ends; descriptors freed by the crowd's
        // leaving may end one episode and start another.
        bool failing = false;
        for (const QByteArray& line : text.split('\n')) {
            if (line.contains("연결 수락 실패")) {
                QVERIFY2(!failing, text.constData());
                failing = true;
            }
            if (line.contains("연결 수락 재개")) {
                QVERIFY2(failing, text.constData());
                failing = false;
            }
        }
        QVERIFY2(text.contains("연결 수락 실패") && !failing, text.constData());
        verifyDiagnosticLines(text);
        QVERIFY(server.stop());
    }

    void incompleteMessagesWithinTheirBudgetAndTime() {
        RelayProcess server(RelayProcess::Diagnostics::keep,
                            {"incomplete_budget=300000,stall_timeout_ms=400", {}});
        LoopbackTerminal small(server.port());
        LoopbackTerminal large(server.port());
        LoopbackTerminal idle(server.port());
        small.sendRaw("{\"pad\":\"" + QByteArray(100000, 'a'));
        QByteArray text;
        QVERIFY(QTest::qWaitFor(
            [&] { return (text += server.readDiagnostics()).count("새 연결") >= 4; }, 5000));
        const QString peer = QString("127.0.0.1:%1").arg(large.socket().localPort());
        large.sendRaw("{\"pad\":\"" + QByteArray(250000, 'b'));
        QVERIFY(large.waitForDisconnect());
        QVERIFY(small.connected());
        QVERIFY(QTest::qWaitFor(
            [&] { return (text += server.readDiagnostics()).contains("총량 초과"); }, 5000));
        QVERIFY2(QString::fromUtf8(text).contains(QRegularExpression(
                     "미완성 메시지 총량 초과 \\(전체 \\d+ 바이트, 한도 300000 "
                     "바이트, 이 주소 \\d+ 바이트, 이 연결 \\d+ 바이트\\) - 연결 종료: " +
                     QRegularExpression::escape(peer) + "\n")),
                 text.constData());
        // The half-sent message stalls and goes with its connection; an idle one stays.
        QVERIFY(small.waitForDisconnect(3000));
        QCOMPARE(idle.socket().state(), QAbstractSocket::ConnectedState);
        idle.send(kGetMainPos);
        QVERIFY(idle.waitForFrames(1));
        // A refused duplicate and the cut-offs leave no toolkit warnings behind.
        LoopbackTerminal first(server.port());
        first.registerAs("order_tab", "T1");
        QVERIFY(first.waitForFrames(1));
        LoopbackTerminal duplicate(server.port());
        duplicate.sendRaw(
            "{\"cmd\":\"register_client\",\"from_product_code\":\"order_tab\",\"from_device_id\":"
            "\"T1\"}"
            "^EOM^" +
            kGetMainPos + "^EOM^");
        QVERIFY(duplicate.waitForDisconnect());
        QTest::qWait(100);
        text += server.readDiagnostics();
        QVERIFY(text.contains("멈춤"));
        verifyDiagnosticLines(text);
        QVERIFY(server.stop());
    }

    void aStormOfReloadRequestsLeavesItServingAndStoppable() {
        QTemporaryDir dir;
        const QString listPath = dir.filePath("known_devices.txt");
        const auto writeList = [&](const QByteArray& text) {
            QFile file(listPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        writeList("main_pos POS-1\n");
        RelayProcess server(RelayProcess::Diagnostics::keep,
                            {.extraArguments = {"--known-devices", listPath}});
        QVERIFY(server.waitForDiagnostic("승인된 장치 1개"));
        // The edit shows whether the list was read again after the storm.
        writeList("main_pos POS-1\norder_tab TAB-1\n");
        const auto pid = static_cast<pid_t>(server.process().processId());
        for (int i = 0; i < 10000; ++i) ::kill(pid, SIGHUP);
        QVERIFY(server.waitForDiagnostic("등록된 장치만 허용: 승인된 장치 2개 (" +
                                         listPath.toUtf8() + ")\n"));
        LoopbackTerminal tablet(server.port());
        tablet.registerAs("order_tab", "TAB-1");
        QVERIFY(tablet.waitForFrames(1));
        QCOMPARE(tablet.framesWithCmd("ack_register_client").size(), 1);
        QVERIFY(server.stop());
    }
};

QTEST_MAIN(HeadlessStrainTest)
#include "tst_headless_strain.moc"
