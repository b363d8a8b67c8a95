#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

#include "support/relay_process.h"
#include "support/terminal_network.h"
#include "support/wire_terminal.h"

using namespace orvo::test;

namespace {

// Lowered so that the test waits seconds, not the minute a store waits. Keepalive out of the way
// (a minute of silence first): only the heartbeat, every 10 s, gives the relay data that a
// vanished terminal leaves unacknowledged, for 2 s.
const QByteArray kHeartbeatLimits = "unacknowledged_ms=2000,keepalive_idle_s=60";
// The heartbeat at most 10 s after the link went (10.5 s with the timer's slack), 2 s
// unacknowledged, and room for a slow machine.
constexpr int kHeartbeatFindsWithinMs = 16000;
// Keepalive after 1 s of silence, then probes a second apart: a connection nobody writes to is
// ended 2 s after its last word.
const QByteArray kKeepAliveLimits =
    "unacknowledged_ms=2000,keepalive_idle_s=1,keepalive_interval_s=1,keepalive_probes=2";
constexpr int kKeepAliveFindsWithinMs = 2000;

QByteArray getMainPos(const QByteArray& messageId) {
    return R"({"cmd":"get_main_pos","message_id":")" + messageId + R"("})";
}

// The relay's announcements of the main POS that the terminal received, by status.
int mainPosAnnouncements(const WireTerminal& terminal, int status) {
    int count = 0;
    for (const QByteArray& frame : terminal.rawFrames()) {
        const QJsonObject object = QJsonDocument::fromJson(frame).object();
        if (object.value("cmd").toString() == "ack_get_main_pos" &&
            object.value("status").toInt() == status)
            ++count;
    }
    return count;
}

std::unique_ptr<RelayProcess> startRelay(const QByteArray& limits) {
    RelayProcess::Options options;
    options.limits = limits;
    return std::make_unique<RelayProcess>(RelayProcess::Diagnostics::keep, options);
}

}  // namespace

// The headless program finds terminals that vanish without a word: their link goes down in a
// network of the test's own (Linux, as root), and the relay ends their connections as any broken
// connection ends, so that the others hear that the main POS is gone and the terminal that comes
// back registers at its first try.
class HeadlessDeadPeerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TerminalNetwork> network_;

    std::unique_ptr<WireTerminal> fromTerminal(RelayProcess& relay) {
        auto terminal = std::make_unique<WireTerminal>(network_->connectFromTerminal(relay.port()));
        return terminal->connected() ? std::move(terminal) : nullptr;
    }

  private slots:
    void initTestCase() {
        network_ = std::make_unique<TerminalNetwork>();
        if (!network_->error().isEmpty())
            QSKIP(qPrintable("no network of the test's own: " + network_->error()));
    }

    void cleanup() {
        if (network_) QVERIFY2(network_->setTerminalLink(true), qPrintable(network_->error()));
    }

    void cleanupTestCase() { network_.reset(); }

    void aVanishedMainPosIsFoundByItsHeartbeatAndRegistersAgainAtOnce() {
        const auto relay = startRelay(kHeartbeatLimits);
        QVERIFY(relay->isRunning());
        WireTerminal tablet(relay->port());
        tablet.registerAs("order_tab", "TAB-1");
        QVERIFY(tablet.waitForFrames(1));
        const auto mainPos = fromTerminal(*relay);
        QVERIFY(mainPos);
        mainPos->registerAs("main_pos", "POS-1");
        QVERIFY(mainPos->waitForFrames(1));

        QVERIFY2(network_->setTerminalLink(false), qPrintable(network_->error()));
        QVERIFY2(runUntil([&] { return mainPosAnnouncements(tablet, 300) == 1; },
                          kHeartbeatFindsWithinMs),
                 relay->diagnostics().right(600).constData());
        QVERIFY2(network_->setTerminalLink(true), qPrintable(network_->error()));

        const auto back = fromTerminal(*relay);
        QVERIFY(back);
        back->registerAs("main_pos", "POS-1");
        QVERIFY(back->waitForFrames(1));
        QVERIFY2(back->rawFrames().first().contains(R"("cmd":"ack_register_client")"),
                 back->rawFrames().first().constData());
        QVERIFY(runUntil([&] { return mainPosAnnouncements(tablet, 200) == 2; }));
        back->send(getMainPos("back"));
        QVERIFY(back->waitForFrames(2));
        QCOMPARE(back->end(), WireTerminal::End::none);
        QVERIFY2(!relay->diagnostics().contains("동일한 클라이언트가 연결되어 있음"),
                 relay->diagnostics().right(600).constData());
    }

    void aVanishedConnectionThatNobodyWritesToIsFoundByKeepalive() {
        const auto relay = startRelay(kKeepAliveLimits);
        QVERIFY(relay->isRunning());
        const auto idle = fromTerminal(*relay);
        QVERIFY(idle);
        idle->send(getMainPos("before"));
        QVERIFY(idle->waitForFrames(1));

        QVERIFY2(network_->setTerminalLink(false), qPrintable(network_->error()));
        QTest::qWait(kKeepAliveFindsWithinMs + 1000);
        QVERIFY2(network_->setTerminalLink(true), qPrintable(network_->error()));
        // The relay's side is gone: what the terminal sends now is answered with a reset, where a
        // connection still there would answer the request.
        idle->send(getMainPos("after"));
        QVERIFY(idle->waitForEnd());
        QCOMPARE(idle->end(), WireTerminal::End::reset);
        QCOMPARE(idle->frameCount(), 1);
    }
};

QTEST_MAIN(HeadlessDeadPeerTest)
#include "tst_headless_dead_peer.moc"
