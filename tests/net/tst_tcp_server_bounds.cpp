#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "net/tcp_server.h"
#include "support/captured_log.h"
#include "support/loopback_terminal.h"
#include "support/recording_event_sink.h"
#include "support/wire_terminal.h"

using namespace orvo;
using namespace orvo::test;

namespace {

QByteArray largeFrame(const QByteArray& head, int bytes) {
    return head + ",\"pad\":\"" + QByteArray(bytes, 'x') + "\"}";
}

}  // namespace

// The transport at its bounds, with the budgets lowered: output shared and counted as it is
// queued, the connection holding most cut first, and one connection's burst handled in slices
// while others are answered.
class TcpServerBoundsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CapturedLog> log_;
    std::unique_ptr<PClient> clients_;
    std::unique_ptr<TcpServer> server_;
    std::shared_ptr<RecordingEventSink> events_;

    void start(ServerLimits limits) {
        // Every terminal here shares the loopback address, and the tests read each one's lines.
        limits.relay.peerLinesPerAddress = limits.relay.peerLinesInAll = 100'000;
        log_ = std::make_unique<CapturedLog>();
        events_ = std::make_shared<RecordingEventSink>();
        log_->log().reportEventsTo(events_);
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

  private slots:
    void cleanup() {
        server_.reset();
        clients_.reset();
        log_.reset();
    }

    void aFanOutIsQueuedOnceForAllReceivers() {
        // Ten copies of the frame would be far over both bounds; one is within them.
        constexpr int kFrameBytes = 12 << 20;
        ServerLimits limits;
        limits.output.maxPendingOutput = 16u << 20;
        limits.output.unsentBudget = 24u << 20;
        start(limits);
        std::vector<std::unique_ptr<WireTerminal>> tablets;
        for (int i = 0; i < 10; ++i) {
            tablets.push_back(std::make_unique<WireTerminal>(port()));
            tablets.back()->registerAs("order_tab", QString("T%1").arg(i));
        }
        QVERIFY(waitForCount("order_tab", 10));
        for (auto& tablet : tablets) {
            QVERIFY(tablet->waitForFrames(1));
            tablet->pauseReading();
        }
        WireTerminal sender(port());
        const QByteArray frame =
            largeFrame(R"({"cmd":"get_status","to_product_code":"order_tab")", kFrameBytes);
        sender.send(frame);
        std::size_t mostUnsent = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                mostUnsent = std::max(mostUnsent, server_->unsentOutputBytes());
                return mostUnsent > 0 && sender.unsentBytes() == 0;
            },
            10000));
        QTest::qWait(50);
        mostUnsent = std::max(mostUnsent, server_->unsentOutputBytes());
        QVERIFY2(mostUnsent <= kFrameBytes + 10 * (256 << 10) + 4096,
                 qPrintable(QString::number(mostUnsent)));
        for (auto& tablet : tablets) tablet->resumeReading();
        for (auto& tablet : tablets) {
            QVERIFY(tablet->waitForFrames(2, 20000));
            QCOMPARE(tablet->rawFrames()[1].size(), frame.size());
        }
        QCOMPARE(clients_->getClientCount("order_tab"), std::size_t{10});
        QCOMPARE(server_->unsentOutputBytes(), std::size_t{0});
    }

    void theConnectionHoldingMostIsCutAtTheBudget() {
        ServerLimits limits;
        limits.output.unsentBudget = 4u << 20;
        start(limits);
        LoopbackTerminal stalled(port());
        stalled.socket().setReadBufferSize(1);
        stalled.registerAs("order_number_display", "S1");
        LoopbackTerminal reader(port());
        reader.registerAs("order_number_display", "S2");
        LoopbackTerminal sender(port());
        QVERIFY(waitForCount("order_number_display", 2));
        QObject::disconnect(&stalled.socket(), nullptr, nullptr, nullptr);
        const QByteArray frame = largeFrame(R"({"cmd":"number_order")", 1 << 20);
        // In step with the reader, so that only the stalled terminal holds more than one frame
        // however slowly this process reads.
        QVERIFY(reader.waitForFrames(1));
        int sent = 0;
        while (sent < 40 && clients_->getClientCount("order_number_display") == 2) {
            sender.send(frame);
            ++sent;
            QVERIFY(reader.waitForFrames(1 + sent, 20000));
        }
        QVERIFY(waitForCount("order_number_display", 1));
        QCOMPARE(clients_->find(clients_->all().begin()->second->connection)->deviceId, "S2");
        const QString text = logText();
        QVERIFY2(text.contains(QRegularExpression(
                     "출력 대기 데이터 총량 초과 \\(전체 \\d+ 바이트, 한도 4194304 바이트, 이 주소 "
                     "\\d+ 바이트, 이 연결 \\d+ 바이트\\) - 연결 종료: 127\\.0\\.0\\.1:\\d+ "
                     "\\(order_number_display "
                     "S1\\)\\n")),
                 qPrintable(text.right(400)));
        // The technician's event, with the terminal's fields.
        const QStringList events = events_->described();
        QCOMPARE(events.size(), 1);
        QVERIFY2(
            events[0].contains(QRegularExpression(
                "^8 warning \\| 출력 대기 데이터 총량 초과 .* - 연결 종료: 127\\.0\\.0\\.1:\\d+ "
                "\\(order_number_display S1\\) \\| TERMINAL_ADDRESS=127\\.0\\.0\\.1 \\| "
                "PRODUCT_CODE=order_number_display \\| DEVICE_ID=S1 \\| REASON=출력 대기 데이터 "
                "총량 초과 \\([^)]*\\)$")),
            qPrintable(events[0]));
        // The terminal that reads lost nothing.
        QCOMPARE(reader.rawFrames().size(), 1 + sent);
    }

    void theBudgetHoldsWhileManySmallHoldersGrow() {
        constexpr std::size_t kBudget = 1u << 20;
        ServerLimits limits;
        limits.output.unsentBudget = kBudget;
        start(limits);
        constexpr int kDisplays = 10;
        std::vector<std::unique_ptr<WireTerminal>> displays;
        for (int i = 0; i < kDisplays; ++i) {
            displays.push_back(std::make_unique<WireTerminal>(port()));
            displays.back()->registerAs("order_number_display", QString("D%1").arg(i));
        }
        QVERIFY(waitForCount("order_number_display", kDisplays));
        std::vector<ConnectionId> ids(kDisplays);
        for (const auto& [connection, client] : clients_->getClientMap("order_number_display"))
            ids[QByteArray::fromStdString(client.deviceId).mid(1).toInt()] = connection;
        for (auto& display : displays) {
            QVERIFY(display->waitForFrames(1));
            display->pauseReading();
        }
        WireTerminal sender(port());
        int answers = 0;
        std::size_t mostUnsent = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { mostUnsent = std::max(mostUnsent, server_->unsentOutputBytes()); });
        sampler.start(0);
        // Answered once everything sent before it has been relayed.
        const auto relayed = [&] {
            sender.send(R"({"cmd":"get_main_pos"})");
            return sender.waitForFrames(++answers, 10000);
        };
        const auto held = [&](int display) { return server_->unsentOutputBytes(ids[display]); };

        // The system's buffers of every display are filled with frames they share, which the
        // server holds once.
        const QByteArray shared = largeFrame(R"({"cmd":"number_order")", 32 << 10);
        int sharedFrames = 0;
        while (std::ranges::any_of(
            ids, [&](ConnectionId id) { return server_->unsentOutputBytes(id) == 0; })) {
            QVERIFY(sharedFrames < 1000);
            sender.send(shared);
            sender.send(shared);
            sharedFrames += 2;
            QVERIFY(relayed());
        }
        std::vector<std::size_t> before(kDisplays);
        for (int i = 0; i < kDisplays; ++i) before[i] = held(i);
        // The display that holds most gets frames of its own on top, and stays the largest.
        const int largest = int(std::ranges::max_element(before) - before.begin());
        // Not a raw string: one with an open brace confuses moc.
        const QByteArray own = largeFrame(
            "{\"cmd\":\"ack_get_status\",\"to_product_code\":"
            "\"order_number_display\",\"to_device_id\":\"D" +
                QByteArray::number(largest) + "\"",
            8 << 10);
        for (int i = 0; i < 6; ++i) sender.send(own);
        QVERIFY(relayed());
        QVERIFY(server_->unsentOutputBytes() < kBudget);
        // Every display's queue grows by small frames copied for each, so that no connection
        // comes near 256 KiB while all of them together go far over the budget.
        const QByteArray copied = largeFrame(R"({"cmd":"number_order")", 8 << 10);
        constexpr int kCopiedFrames = 16;
        for (int i = 0; i < kCopiedFrames; ++i) sender.send(copied);
        QVERIFY(relayed());
        sampler.stop();
        QVERIFY2(mostUnsent <= kBudget + std::size_t(copied.size()),
                 qPrintable(QString::number(mostUnsent)));

        std::vector<int> cut;
        QRegularExpressionMatchIterator lines =
            QRegularExpression(
                "출력 대기 데이터 총량 초과 \\(전체 \\d+ 바이트, 한도 1048576 바이트, "
                "이 주소 \\d+ 바이트, 이 연결 \\d+ 바이트\\) - 연결 종료: 127\\.0\\.0\\.1:\\d+ "
                "\\(order_number_display D(\\d+)\\)\\n")
                .globalMatch(logText());
        while (lines.hasNext()) cut.push_back(lines.next().captured(1).toInt());
        QVERIFY(!cut.empty());
        QCOMPARE(cut.front(), largest);
        std::vector<int> left;
        for (int i = 0; i < kDisplays; ++i) {
            if (std::ranges::find(cut, i) == cut.end()) left.push_back(i);
        }
        // Each later one held at least what every display left holds, give or take the frame
        // that was being copied to each when the budget was passed.
        for (const int gone : cut) {
            for (const int kept : left)
                QVERIFY2(before[gone] + copied.size() >= before[kept],
                         qPrintable(QString("D%1 cut before D%2").arg(gone).arg(kept)));
        }
        QVERIFY(waitForCount("order_number_display", left.size()));
        // The displays left lost nothing.
        for (const int kept : left) {
            displays[kept]->resumeReading();
            QVERIFY(displays[kept]->waitForFrames(1 + sharedFrames + kCopiedFrames, 20000));
            QCOMPARE(displays[kept]->frameCount(), 1 + sharedFrames + kCopiedFrames);
            QCOMPARE(displays[kept]->end(), WireTerminal::End::none);
        }
    }

    void aStopWhileATerminalFloodsEndsItWithinTheDeadline() {
        ServerLimits limits;
        limits.output.readPauseOutput = 64 << 10;
        limits.output.closingDeadline = std::chrono::milliseconds(300);
        start(limits);
        WireTerminal flood(port());
        flood.registerAs("order_tab", "T1");
        QVERIFY(waitForCount("order_tab", 1));
        flood.pauseReading();
        QByteArray requests;
        for (int i = 0; i < 20000; ++i) requests += "{\"cmd\":\"get_main_pos\"}^EOM^";
        flood.sendRaw(requests);
        // Held back: its replies wait for it, its requests in TCP.
        QVERIFY(QTest::qWaitFor([&] { return server_->unsentOutputBytes() >= (64 << 10); }));
        server_->stopTCPServer();
        // It does not take what is queued, so the deadline ends it, and nothing of it stays.
        QVERIFY(QTest::qWaitFor([&] { return server_->unsentOutputBytes() == 0; }, 3000));
        QCOMPARE(clients_->getClientCount("order_tab"), std::size_t{0});
        flood.resumeReading();
        QVERIFY(flood.waitForEnd());
    }

    void aStopSendsWhatIsQueuedEvenToAPeerThatWritesOn() {
        start({});
        WireTerminal display(port());
        display.registerAs("order_number_display", "D1");
        LoopbackTerminal sender(port());
        QVERIFY(waitForCount("order_number_display", 1));
        QVERIFY(display.waitForFrames(1));
        display.pauseReading();
        const QByteArray frame = largeFrame(R"({"cmd":"number_order")", 64 << 10);
        constexpr int kFrames = 200;
        for (int i = 0; i < kFrames; ++i) sender.send(frame);
        // Answered once every frame before it has been relayed.
        sender.send(R"({"cmd":"get_main_pos"})");
        QVERIFY(sender.waitForFrames(1, 10000));
        // Far more than the system's buffers take: most of it waits in the server.
        QVERIFY(server_->unsentOutputBytes() > (1 << 20));
        server_->stopTCPServer();
        // Input after the stop would make a plain close reset the connection.
        display.send(R"({"cmd":"get_main_pos"})");
        QTest::qWait(100);
        display.resumeReading();
        QVERIFY(display.waitForEnd(10000));
        QCOMPARE(display.rawFrames().size(), 1 + kFrames);
        QCOMPARE(display.rawFrames().last().size(), frame.size());
    }

    void aBurstDoesNotHoldTheOthersUp() {
        start({});
        LoopbackTerminal burst(port());
        LoopbackTerminal other(port());
        constexpr int kBurst = 20000;
        QByteArray many;
        for (int i = 0; i < kBurst; ++i)
            many += R"({"cmd":"get_main_pos"})"
                    "^EOM^";
        burst.sendRaw(many);
        other.send(R"({"cmd":"get_main_pos","message_id":"other"})");
        QVERIFY(other.waitForFrames(1));
        // Answered between the burst's slices, long before the burst is through.
        QVERIFY(burst.rawFrames().size() < kBurst);
        QVERIFY(burst.waitForFrames(kBurst, 20000));
    }
};

QTEST_MAIN(TcpServerBoundsTest)
#include "tst_tcp_server_bounds.moc"
