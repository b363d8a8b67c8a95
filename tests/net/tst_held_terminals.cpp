#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "net/tcp_server.h"
#include "support/captured_log.h"
#include "support/terminal_frames.h"
#include "support/wine.h"
#include "support/wire_terminal.h"

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

QByteArray largeFrame(const QByteArray& head, int bytes) {
    return head + ",\"pad\":\"" + QByteArray(bytes, 'x') + "\"}";
}

// Relayed by the main POS to every order tablet.
QByteArray lockTable(int bytes) {
    return largeFrame(R"({"cmd":"lock_table","from_product_code":"main_pos")", bytes);
}

QByteArray placeOrder(const QString& tablet, const QByteArray& messageId) {
    return R"({"cmd":"place_order","from_product_code":"order_tab","from_device_id":")" +
           tablet.toUtf8() + R"(","to_product_code":"main_pos","message_id":")" + messageId +
           R"("})";
}

QByteArray getMainPos(const QByteArray& messageId) {
    return R"({"cmd":"get_main_pos","message_id":")" + messageId + R"("})";
}

}  // namespace

// Terminals that the transport holds back because they do not take their output, and how such a
// connection ends: a held terminal is read again as soon as it reads, is never blamed for the
// time it was held, loses nothing it sent before a reset, and what is thrown away at an end is
// written down once.
class HeldTerminalsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CapturedLog> log_;
    std::unique_ptr<PClient> clients_;
    std::unique_ptr<TcpServer> server_;

    void start(ServerLimits limits) {
        // The fallback sweep stays off: every connection must move on its socket's own reports,
        // on Windows (under Wine) as on Linux.
        limits.readinessSweep = std::chrono::milliseconds(0);
        // Every terminal here shares the loopback address, and the tests read each one's lines.
        limits.relay.peerLinesPerAddress = limits.relay.peerLinesInAll = 100'000;
        log_ = std::make_unique<CapturedLog>();
        clients_ = std::make_unique<PClient>();
        server_ = std::make_unique<TcpServer>(log_->log(), *clients_, 0, nullptr, limits);
        QVERIFY(server_->startTCPServer());
    }

    quint16 port() const { return server_->serverPort(); }

    QString logText() const { return log_->text(); }

    bool waitForCount(std::string_view productCode, std::size_t count) {
        return QTest::qWaitFor([&] { return clients_->getClientCount(productCode) == count; },
                               5000);
    }

    ConnectionId connectionOf(const QString& deviceId) const {
        for (const auto& [order, entry] : clients_->all()) {
            if (entry->client.deviceId == deviceId.toStdString()) return entry->connection;
        }
        return 0;
    }

    std::unique_ptr<WireTerminal> registered(const QString& productCode, const QString& deviceId) {
        auto terminal = std::make_unique<WireTerminal>(port());
        terminal->registerAs(productCode, deviceId);
        if (!terminal->waitForFrames(1)) return nullptr;
        return terminal;
    }

    // The main POS locks tables until at least `queued` bytes wait in the server for the tablet:
    // beyond what the system's buffers take, however much that is. Returns the frames sent.
    int lockUntilQueued(WireTerminal& mainPos, ConnectionId tablet, std::size_t queued) {
        const QByteArray lock = lockTable(1 << 20);
        int sent = 0;
        while (server_->unsentOutputBytes(tablet) < queued && sent < 64) {
            for (int i = 0; i < 8; ++i) mainPos.send(lock);
            sent += 8;
            // Answered once the frames before it have been relayed.
            const qsizetype answers = mainPos.frameCount() + 1;
            mainPos.send(getMainPos("lock"));
            if (!mainPos.waitForFrames(answers, 10000)) return -1;
        }
        return server_->unsentOutputBytes(tablet) >= queued ? sent : -1;
    }

    // Held back: the server stops reading a connection once this much of its output waits.
    static ServerLimits lowReadPause() {
        ServerLimits limits;
        limits.output.readPauseOutput = 64 << 10;
        return limits;
    }

  private slots:
    void cleanup() {
        server_.reset();
        clients_.reset();
        log_.reset();
    }

    void aHeldMainPosIsAnsweredOnceItReadsAgain() {
        start(lowReadPause());
        auto mainPos = registered("main_pos", "POS-1");
        QVERIFY(mainPos);
        std::vector<std::unique_ptr<WireTerminal>> tablets;
        for (int i = 0; i < 3; ++i) {
            tablets.push_back(registered("order_tab", QString("TAB-%1").arg(i)));
            QVERIFY(tablets.back());
        }
        const ConnectionId held = connectionOf("POS-1");
        // The tablets place orders all along, also while the main POS drains its backlog.
        int ordersPlaced = 0;
        QTimer orders;
        QObject::connect(&orders, &QTimer::timeout, [&] {
            const int tablet = ordersPlaced % 3;
            tablets[tablet]->send(placeOrder(QString("TAB-%1").arg(tablet),
                                             "order-" + QByteArray::number(ordersPlaced)));
            ++ordersPlaced;
        });
        orders.start(1);
        QByteArray requests;
        for (int i = 0; i < 10000; ++i) requests += getMainPos("r") + test::kTerminator;
        for (int cycle = 0; cycle < 5; ++cycle) {
            mainPos->pauseReading();
            // As many requests as it takes: the system's buffers grow with what the terminal read
            // in the cycles before.
            const auto heldBack = [&] {
                if (server_->unsentOutputBytes(held) >= (64 << 10)) return true;
                if (mainPos->unsentBytes() == 0) mainPos->sendRaw(requests);
                return false;
            };
            QVERIFY(runUntil(heldBack, 20000));
            qsizetype from = mainPos->received().size();
            mainPos->resumeReading();
            const QByteArray probe = "probe-" + QByteArray::number(cycle);
            mainPos->send(getMainPos(probe));
            const auto answered = [&] {
                const QByteArray received = mainPos->received();
                if (received.indexOf(probe, from) >= 0) return true;
                from = std::max(from, received.size() - probe.size());
                return false;
            };
            QVERIFY2(runUntil(answered, 20000), qPrintable(QString("cycle %1").arg(cycle)));
        }
        orders.stop();
        QVERIFY(QTest::qWaitFor(
            [&] { return mainPos->received().count("\"cmd\":\"place_order\"") == ordersPlaced; }));
        QCOMPARE(mainPos->end(), WireTerminal::End::none);
        QVERIFY2(!logText().contains("연결 종료:"), qPrintable(logText().right(400)));
    }

    void aTerminalThatDoesNotReadOutlastsTheDeadPeerLimits() {
        ServerLimits limits;
        limits.deadPeer.unacknowledged = 1s;
        limits.deadPeer.keepAliveIdle = 1s;
        limits.deadPeer.keepAliveInterval = 1s;
        limits.deadPeer.keepAliveProbes = 1;
        start(limits);
        auto mainPos = registered("main_pos", "POS-1");
        QVERIFY(mainPos);
        auto tablet = registered("order_tab", "TAB-1");
        QVERIFY(tablet);
        tablet->pauseReading();
        // Beyond what the system's buffers take: the tablet's window is closed, and the system
        // only probes it.
        const int locks = lockUntilQueued(*mainPos, connectionOf("TAB-1"), 1 << 20);
        QVERIFY(locks > 0);
        QTest::qWait(4000);
        QCOMPARE(clients_->getClientCount("order_tab"), std::size_t{1});
        tablet->resumeReading();
        QVERIFY(tablet->waitForFrames(1 + locks, 20000));
        tablet->send(getMainPos("after"));
        QVERIFY(runUntil([&] { return tablet->received().contains(R"("after")"); }));
        QCOMPARE(tablet->end(), WireTerminal::End::none);
        QVERIFY2(!logText().contains("연결 종료:"), qPrintable(logText().right(400)));
    }

    void aLastOrderSurvivesAResetWhileTheRelayWrites_data() {
        QTest::addColumn<qulonglong>("readPause");
        QTest::newRow("held back by its backlog") << qulonglong(64 << 10);
        QTest::newRow("read despite its backlog") << qulonglong(256u << 20);
    }

    void aLastOrderSurvivesAResetWhileTheRelayWrites() {
        QFETCH(qulonglong, readPause);
        ServerLimits limits;
        limits.output.readPauseOutput = readPause;
        start(limits);
        auto mainPos = registered("main_pos", "POS-1");
        QVERIFY(mainPos);
        constexpr int kRounds = 10;
        for (int round = 0; round < kRounds; ++round) {
            const QString device = QString("TAB-%1").arg(round);
            auto tablet = registered("order_tab", device);
            QVERIFY(tablet);
            tablet->pauseReading();
            const ConnectionId id = connectionOf(device);
            // Beyond what the system's buffers take: the relay goes on writing to it.
            QVERIFY(lockUntilQueued(*mainPos, id, 1 << 20) > 0);
            const QByteArray order = "order-" + QByteArray::number(round);
            tablet->send(placeOrder(device, order));
            tablet->resetConnection();
            QVERIFY2(runUntil([&] { return mainPos->received().contains(order); }),
                     qPrintable(QString("round %1").arg(round)));
            QVERIFY(waitForCount("order_tab", 0));
        }
        // What each tablet never took is written down once, as lost to the terminal's end.
        for (int round = 0; round < kRounds; ++round) {
            const QRegularExpression line(
                QString("보내지 못한 출력 버림 \\(\\d+ 바이트, 단말 연결 끊김\\): "
                        "127\\.0\\.0\\.1:\\d+ \\(order_tab TAB-%1\\)\\n")
                    .arg(round));
            QVERIFY2(QTest::qWaitFor([&] { return logText().count(line) == 1; }),
                     qPrintable(logText().right(600)));
        }
    }

    void aHeldTerminalIsNotBlamedForAStalledMessage() {
        ServerLimits limits = lowReadPause();
        // Long enough for the tablet to be held before its own message could stall, also in the
        // sanitized build.
        limits.relay.incompleteStallTimeout = 2s;
        start(limits);
        auto mainPos = registered("main_pos", "POS-1");
        QVERIFY(mainPos);
        auto tablet = registered("order_tab", "TAB-1");
        QVERIFY(tablet);
        tablet->pauseReading();
        // The same unfinished message from a terminal that is read all along: it is cut, so the
        // held one is held long enough to be.
        WireTerminal silent(port());
        silent.sendRaw("{\"cmd\":\"get_main_pos\",\"message_id\":\"never\"");
        tablet->sendRaw("{\"cmd\":\"get_main_pos\",\"message_id\":\"tail\"");
        QVERIFY(QTest::qWaitFor([&] { return server_->relay().incompleteBytes() >= 80; }));
        const ConnectionId id = connectionOf("TAB-1");
        const int locks = lockUntilQueued(*mainPos, id, 64 << 10);
        QVERIFY(locks > 0);
        QVERIFY(silent.waitForEnd());
        QTest::qWait(700);
        QVERIFY2(QRegularExpression("미완성 메시지가 \\d+초 동안 멈춤 \\(\\d+ 바이트\\)")
                     .match(logText())
                     .hasMatch(),
                 qPrintable(logText().right(400)));
        QCOMPARE(logText().count("초 동안 멈춤"), 1);
        QCOMPARE(tablet->end(), WireTerminal::End::none);
        tablet->resumeReading();
        QVERIFY(tablet->waitForFrames(1 + locks, 10000));
        tablet->sendRaw("}^EOM^");
        QVERIFY(runUntil([&] { return tablet->received().contains(R"("tail")"); }));
        QCOMPARE(logText().count("초 동안 멈춤"), 1);
        QCOMPARE(tablet->end(), WireTerminal::End::none);
    }

    void aPassedClosingDeadlineDropsTheQueueWithOneLine() {
        ServerLimits limits;
        limits.output.closingDeadline = 300ms;
        start(limits);
        auto display = registered("order_number_display", "D1");
        QVERIFY(display);
        display->pauseReading();
        WireTerminal sender(port());
        for (int i = 0; i < 8; ++i) sender.send(largeFrame(R"({"cmd":"number_order")", 1 << 20));
        // Answered once every frame before it has been relayed.
        sender.send(getMainPos("after"));
        QVERIFY(sender.waitForFrames(1, 10000));
        const std::size_t queued = server_->unsentOutputBytes(connectionOf("D1"));
        QVERIFY(queued > 0);
        server_->stopTCPServer();
        QVERIFY(QTest::qWaitFor([&] { return server_->connectionCount() == 1; }));
        const QString line = QString(
                                 "보내지 못한 출력 버림 (%1 바이트, 종료 마감 시간 초과): "
                                 "127.0.0.1:")
                                 .arg(queued);
        const QString text = logText();
        QVERIFY2(text.contains(line), qPrintable(text.right(400)));
        QCOMPARE(text.count("보내지 못한 출력 버림"), 1);
        display->resumeReading();
        QVERIFY(display->waitForEnd());
        // Wine 8.0 ends a socket closed with SO_LINGER {1, 0} in order: seen with a plain
        // Winsock pair, its peer gets a close report without error, reads what was sent and then
        // the end of stream, where Windows gives WSAECONNRESET. The drop itself is shown above.
        if (!runningUnderWine()) QCOMPARE(display->end(), WireTerminal::End::reset);
        // The operator finds the terminal by its registration, as in the stop's other lines.
        QVERIFY2(text.contains(QRegularExpression(QRegularExpression::escape(line) +
                                                  "\\d+ \\(order_number_display D1\\)\\n")),
                 qPrintable(text.right(300)));
    }

    void aStopDropsMessagesStillWaitingWithALine() {
        ServerLimits limits;
        // One request and its reply fill a slice: a burst waits in many slices.
        limits.relay.workPerSlice = 2;
        start(limits);
        auto tablet = registered("order_tab", "T1");
        QVERIFY(tablet);
        const QByteArray request = getMainPos("r") + test::kTerminator;
        QByteArray burst;
        for (int i = 0; i < 20000; ++i) burst += request;
        tablet->sendRaw(burst);
        // Each pass handles what is due now, so the stop comes while most of the burst waits.
        QDeadlineTimer deadline(5000);
        while (tablet->frameCount() < 3 && !deadline.hasExpired())
            QCoreApplication::processEvents();
        QVERIFY(tablet->frameCount() >= 3);
        server_->stopTCPServer();
        const QRegularExpressionMatch line = QRegularExpression(
                                                 "처리하지 못한 메시지 버림 \\((\\d+) 바이트\\): "
                                                 "127\\.0\\.0\\.1:\\d+ \\(order_tab T1\\)\\n")
                                                 .match(logText());
        QVERIFY2(line.hasMatch(), qPrintable(logText().right(400)));
        // Only whole messages are counted, never the unfinished tail of a read.
        const qsizetype dropped = line.captured(1).toLongLong();
        QVERIFY(dropped > 0);
        QCOMPARE(dropped % request.size(), 0);
        QCOMPARE(logText().count("처리하지 못한 메시지 버림"), 1);
    }

    void shutDownDeliversWhatIsQueuedThenEndsInOrder() {
        start({});
        std::vector<std::unique_ptr<WireTerminal>> displays;
        for (int i = 0; i < 4; ++i) {
            displays.push_back(registered("order_number_display", QString("D%1").arg(i)));
            QVERIFY(displays.back());
            displays.back()->pauseReading();
        }
        WireTerminal idle(port());
        WireTerminal sender(port());
        constexpr int kFrames = 2000;
        QByteArray burst;
        for (int i = 0; i < kFrames; ++i)
            burst += largeFrame(R"({"cmd":"number_order","n":)" + QByteArray::number(i), 4096) +
                     test::kTerminator;
        sender.sendRaw(burst);
        sender.send(getMainPos("after"));
        QVERIFY(sender.waitForFrames(1, 20000));
        for (int i = 0; i < 4; ++i)
            QVERIFY(server_->unsentOutputBytes(connectionOf(QString("D%1").arg(i))) > 0);
        // They read from inside the shut-down, as its event loop runs their timers.
        for (auto& display : displays) display->resumeReading();
        server_->shutDown();
        QCOMPARE(server_->connectionCount(), std::size_t{0});
        const QString text = logText();
        QVERIFY2(!text.contains("마감 시간 초과") && !text.contains("보내지 못한 출력"),
                 qPrintable(text.right(400)));
        for (auto& display : displays) {
            QVERIFY(display->waitForEnd());
            QCOMPARE(display->end(), WireTerminal::End::inOrder);
            QCOMPARE(display->frameCount(), 1 + kFrames);
            QVERIFY(display->rawFrames().last().startsWith(R"({"cmd":"number_order","n":1999,)"));
        }
        for (WireTerminal* other : {&idle, &sender}) {
            QVERIFY(other->waitForEnd());
            QCOMPARE(other->end(), WireTerminal::End::inOrder);
        }
    }

    void aReaderSlowerThanTheExitDeadlineKeepsWhatTheSystemHolds() {
        ServerLimits limits;
        limits.output.exitDeadline = 300ms;
        start(limits);
        auto display = registered("order_number_display", "D1");
        QVERIFY(display);
        display->pauseReading();
        WireTerminal sender(port());
        // Within what the system's buffers take: the server hands all of it on at once.
        constexpr int kFrames = 16;
        for (int i = 0; i < kFrames; ++i)
            sender.send(largeFrame(R"({"cmd":"number_order")", 64 << 10));
        sender.send(getMainPos("after"));
        QVERIFY(sender.waitForFrames(1));
        QCOMPARE(server_->unsentOutputBytes(connectionOf("D1")), std::size_t{0});
        // The display reads only after the program's end: the system still delivers what it was
        // handed, and the end, as it does for a closed socket.
        server_->shutDown();
        display->resumeReading();
        QVERIFY(display->waitForEnd());
        QCOMPARE(display->frameCount(), 1 + kFrames);
        QCOMPARE(display->end(), WireTerminal::End::inOrder);
    }
};

QTEST_MAIN(HeldTerminalsTest)
#include "tst_held_terminals.moc"
