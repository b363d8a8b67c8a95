#include <QtTest>
#include <memory>
#include <vector>

#include "support/loopback_terminal.h"
#include "support/relay_process.h"
#include "support/wire_terminal.h"

using namespace orvo::test;

namespace {

// How long a wait for what must come may last: generous, as these tests also run under Wine on
// a machine of two cores shared with other tests, where a relay process is slower by far. Only
// a failing wait takes it.
constexpr int kPatienceMs = 20000;

QByteArray numberOrders(int count) {
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += R"({"cmd":"number_order","n":)" + QByteArray::number(i) + "}^EOM^";
    return burst;
}

}  // namespace

// A terminal's connection, from its first byte to its end, against the headless program as
// terminals meet it: every message sent before an end is handled, an end is never missed, a
// terminal that reads is never cut for its replies and one that does not is held back.
class RelayConnectionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayProcess> server_;
    QByteArray diagnostics_;

    void start(const QByteArray& limits = {}) {
        diagnostics_.clear();
        server_ = std::make_unique<RelayProcess>(RelayProcess::Diagnostics::keep,
                                                 RelayProcess::Options{limits, {}, {}});
        QVERIFY(server_->isRunning());
    }

    quint16 port() const { return server_->port(); }

    QByteArray diagnostics() {
        diagnostics_ += server_->readDiagnostics();
        return diagnostics_;
    }

    // The registered terminals, as "get_client_list" tells them.
    QJsonArray registered() {
        LoopbackTerminal probe(port());
        probe.send(R"({"cmd":"get_client_list","message_id":"probe"})");
        if (!probe.waitForFrames(1, kPatienceMs)) return {};
        return probe.frames().front().value("clients").toArray();
    }

    bool waitUntilRegistered(int count, int timeoutMs = kPatienceMs) {
        return QTest::qWaitFor([&] { return registered().size() == count; }, timeoutMs);
    }

  private slots:
    void cleanup() {
        if (server_) QVERIFY(server_->stop());
        server_.reset();
    }

    void endsInTheSameMomentLeaveNoTerminalBehind_data() {
        QTest::addColumn<bool>("tabletFirst");
        QTest::addColumn<bool>("orderFirst");
        QTest::newRow("tablet closes first") << true << false;
        QTest::newRow("main POS closes first") << false << false;
        QTest::newRow("order relayed, then tablet first") << true << true;
        QTest::newRow("order to a main POS that closes") << false << true;
    }

    void endsInTheSameMomentLeaveNoTerminalBehind() {
        QFETCH(bool, tabletFirst);
        QFETCH(bool, orderFirst);
        start();
        for (int cycle = 0; cycle < 8; ++cycle) {
            LoopbackTerminal mainPos(port());
            LoopbackTerminal tablet(port());
            mainPos.registerAs("main_pos", "POS-1");
            QVERIFY(mainPos.waitForFrames(1, kPatienceMs));
            tablet.registerAs("order_tab", "TAB-1");
            QVERIFY(tablet.waitForFrames(1, kPatienceMs));
            if (orderFirst) {
                tablet.send(R"({"cmd":"place_order","from_product_code":"order_tab",)"
                            R"("from_device_id":"TAB-1","to_product_code":"main_pos"})");
                if (tabletFirst) QVERIFY(mainPos.waitForFrames(2, kPatienceMs));
            }
            // The main POS's end is announced to the tablet while the tablet's ends, and an
            // order may still be on its way to the main POS.
            LoopbackTerminal& first = tabletFirst ? tablet : mainPos;
            LoopbackTerminal& second = tabletFirst ? mainPos : tablet;
            first.socket().abort();
            second.socket().abort();
            QVERIFY2(waitUntilRegistered(0), qPrintable(QString("cycle %1").arg(cycle)));
        }
        // The tablet's device id is free again.
        LoopbackTerminal again(port());
        again.registerAs("order_tab", "TAB-1");
        QVERIFY(again.waitForFrames(1, kPatienceMs));
        QCOMPARE(again.framesWithCmd("ack_register_client").size(), 1);
    }

    void aBurstFollowedByACloseIsHandledWhole_data() {
        QTest::addColumn<QByteArray>("limits");
        QTest::addColumn<int>("displays");
        QTest::addColumn<int>("messages");
        QTest::newRow("9 displays") << QByteArray() << 9 << 5000;
        // About 1 MiB, each message a slice of its own.
        QTest::newRow("one-unit slices") << QByteArray("work_per_slice=1") << 1 << 30000;
    }

    void aBurstFollowedByACloseIsHandledWhole() {
        QFETCH(QByteArray, limits);
        QFETCH(int, displays);
        QFETCH(int, messages);
        start(limits);
        LoopbackTerminal mainPos(port());
        mainPos.registerAs("main_pos", "POS-1");
        std::vector<std::unique_ptr<LoopbackTerminal>> readers;
        for (int i = 0; i < displays; ++i) {
            readers.push_back(std::make_unique<LoopbackTerminal>(port()));
            readers.back()->registerAs("order_number_display", QString("DSP-%1").arg(i));
        }
        QVERIFY(waitUntilRegistered(1 + displays));
        mainPos.waitForFrames(1, kPatienceMs);
        {
            LoopbackTerminal burst(port());
            burst.sendRaw(numberOrders(messages));
            burst.socket().disconnectFromHost();
        }
        QVERIFY(mainPos.waitForFrames(1 + messages, 120000));
        QCOMPARE(mainPos.framesWithCmd("number_order").size(), messages);
        QCOMPARE(mainPos.framesWithCmd("number_order").last().value("n").toInt(), messages - 1);
        for (auto& reader : readers) QVERIFY(reader->waitForFrames(1 + messages, 120000));
    }

    void anIncompleteTailAtTheEndIsDroppedWithALine() {
        start();
        {
            LoopbackTerminal tablet(port());
            tablet.registerAs("order_tab", "TAB-1");
            QVERIFY(tablet.waitForFrames(1, kPatienceMs));
            // Not a raw string: one with an open brace confuses moc.
            tablet.sendRaw("{\"cmd\":\"get_main_pos\"}^EOM^{\"cmd\":\"place_or");
            QVERIFY(tablet.waitForFrames(2, kPatienceMs));
            tablet.socket().disconnectFromHost();
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return diagnostics().contains(
                    "연결 종료로 미완성 메시지 버림 (16 바이트): 127.0.0.1:");
            },
            kPatienceMs));
        QVERIFY(waitUntilRegistered(0));
    }

    void aTerminalThatReadsIsNeverCutForItsReplies() {
        // Each reply lists the 200 tablets; 2,000 of them are far beyond the lowered cut-off.
        // The bounds keep their proportions: a slice's output and the pause bound lie well
        // under the cut-off.
        start("max_pending_output=1048576,read_pause_output=65536,output_per_slice=65536");
        std::vector<std::unique_ptr<LoopbackTerminal>> tablets;
        for (int i = 0; i < 200; ++i) {
            tablets.push_back(std::make_unique<LoopbackTerminal>(port()));
            tablets.back()->registerAs("order_tab", QString("TAB-%1").arg(i));
        }
        QVERIFY(waitUntilRegistered(200, 20000));
        LoopbackTerminal requester(port());
        LoopbackTerminal other(port());
        QByteArray requests;
        for (int i = 0; i < 2000; ++i) requests += R"({"cmd":"get_client_list"}^EOM^)";
        requester.sendRaw(requests);
        other.send(R"({"cmd":"get_main_pos"})");
        QVERIFY(other.waitForFrames(1, kPatienceMs));
        QVERIFY(requester.waitForFrames(2000, 60000));
        QVERIFY2(!diagnostics().contains("연결 종료:"), diagnostics().right(400).constData());
    }

    void aRequesterThatDoesNotReadIsHeldBackNotCut() {
        start("max_pending_output=1048576,read_pause_output=65536,output_per_slice=65536");
        std::vector<std::unique_ptr<LoopbackTerminal>> tablets;
        for (int i = 0; i < 20; ++i) {
            tablets.push_back(std::make_unique<LoopbackTerminal>(port()));
            tablets.back()->registerAs("order_tab", QString("TAB-%1").arg(i));
        }
        QVERIFY(waitUntilRegistered(20));
        WireTerminal requester(port());
        requester.pauseReading();
        QByteArray requests;
        for (int i = 0; i < 5000; ++i) requests += R"({"cmd":"get_client_list"}^EOM^)";
        requester.sendRaw(requests);
        QTest::qWait(500);
        QVERIFY(requester.connected() && !requester.sendFailed());
        requester.resumeReading();
        QVERIFY(requester.waitForFrames(5000, 60000));
        QCOMPARE(requester.end(), WireTerminal::End::none);
        QVERIFY2(!diagnostics().contains("연결 종료:"), diagnostics().right(400).constData());
    }
};

QTEST_MAIN(RelayConnectionsTest)
#include "tst_relay_connections.moc"
