// The headless program on a store network that guests share: strangers on other addresses of
// the loopback range try to cut the main POS off, take its place, hold connections open and
// fill the log.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "support/loopback_terminal.h"
#include "support/relay_process.h"

using namespace orvo::test;

namespace {

const QString kStranger = QStringLiteral("127.0.0.66");
const QByteArray kClientListRequestStart =
    R"({"cmd":"get_client_list","from_product_code":"main_pos","from_device_id":"POS-1","p":")";
const QByteArray kOrderToMainPos =
    R"({"cmd":"place_order","from_product_code":"order_tab","from_device_id":"TAB-1","to_product_code":"main_pos","message_id":"O1"})";
const QByteArray kBusinessStatusRequest =
    R"({"cmd":"get_business_status","from_product_code":"main_pos","from_device_id":"POS-1"})";
const QByteArray kGetMainPos = R"({"cmd":"get_main_pos"})";

QByteArray incompleteMessage(int size) {
    return "{\"p\":\"" + QByteArray(size - 6, 's');
}

bool everyoneDisconnects(std::vector<std::unique_ptr<LoopbackTerminal>>& terminals, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            return std::ranges::all_of(terminals, [](const auto& terminal) {
                return terminal->socket().state() == QAbstractSocket::UnconnectedState;
            });
        },
        timeoutMs);
}

}  // namespace

class HeadlessGuestsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<RelayProcess> server_;

    void start(const QByteArray& limits = {}) {
        server_ = std::make_unique<RelayProcess>(RelayProcess::Diagnostics::keep,
                                                 RelayProcess::Options{.limits = limits});
        QVERIFY(server_->isRunning());
    }

    // A relay that admits only the store's main POS and order tablet.
    void startStoreRelay(const QByteArray& limits = {}) {
        const QString path = dir_.filePath("known_devices.txt");
        QFile list(path);
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write("main_pos POS-1\norder_tab TAB-1\n");
        list.close();
        server_ = std::make_unique<RelayProcess>(
            RelayProcess::Diagnostics::keep,
            RelayProcess::Options{.limits = limits, .extraArguments = {"--known-devices", path}});
        QVERIFY(server_->isRunning());
    }

  private slots:
    // After the test's terminals have gone, so that the relay's end waits for nobody.
    void cleanup() {
        if (server_) QVERIFY(server_->stop());
        server_.reset();
    }

    // Connections of one address that each hold an incomplete message, together just under the
    // budget: the main POS's larger message takes it over, and the cut falls on the stranger.
    void strangersCannotMakeTheRelayCutTheMainPos() {
        start("incomplete_budget=1000000");
        RelayProcess& server = *server_;
        LoopbackTerminal mainPos(server.port());
        mainPos.registerAs("main_pos", "POS-1");
        QVERIFY(mainPos.waitForFrames(1));
        std::vector<std::unique_ptr<LoopbackTerminal>> strangers;
        for (int i = 0; i < 60; ++i) {
            strangers.push_back(std::make_unique<LoopbackTerminal>(server.port(), kStranger));
            QVERIFY(strangers.back()->connected());
            strangers.back()->sendRaw(incompleteMessage(16'000));
        }
        QTest::qWait(300);
        const QByteArray request = kClientListRequestStart + QByteArray(120'000, 'm') + "\"}";
        mainPos.sendRaw(request.left(100'000));
        QTest::qWait(300);
        mainPos.send(request.mid(100'000));
        QVERIFY(QTest::qWaitFor(
            [&] { return !mainPos.framesWithCmd("ack_get_client_list").isEmpty(); }));
        QVERIFY(mainPos.connected() && mainPos.socket().state() == QAbstractSocket::ConnectedState);
        // The stranger's address has used its share of lines on its new connections; what
        // shows the cut is a stranger's connection gone.
        QVERIFY(QTest::qWaitFor([&] {
            return std::ranges::any_of(strangers, [](const auto& stranger) {
                return stranger->socket().state() == QAbstractSocket::UnconnectedState;
            });
        }));
    }

    // A stranger who knows the connected main POS's device id cannot take its place.
    void aConnectedTerminalKeepsItsPlace() {
        startStoreRelay();
        RelayProcess* server = server_.get();
        LoopbackTerminal mainPos(server->port());
        mainPos.registerAs("main_pos", "POS-1");
        QVERIFY(mainPos.waitForFrames(1));
        for (int attempt = 0; attempt < 3; ++attempt) {
            LoopbackTerminal stranger(server->port(), kStranger);
            stranger.registerAs("main_pos", "POS-1");
            QVERIFY(stranger.waitForDisconnect());
            QVERIFY(stranger.frames().isEmpty());
        }
        LoopbackTerminal tablet(server->port());
        tablet.registerAs("order_tab", "TAB-1");
        QVERIFY(tablet.waitForFrames(1));
        tablet.send(kOrderToMainPos);
        QVERIFY(QTest::qWaitFor([&] { return !mainPos.framesWithCmd("place_order").isEmpty(); }));
        // Its own requests are still handled as a registered terminal's.
        mainPos.send(kBusinessStatusRequest);
        QVERIFY(QTest::qWaitFor(
            [&] { return !mainPos.framesWithCmd("ack_get_business_status").isEmpty(); }));
        // The log's writer thread may still be on its way with the last line.
        QVERIFY(QTest::qWaitFor([&] {
            return server->diagnostics().count("다른 주소에서 이미 연결된 장치의 등록 거부") == 3;
        }));
    }

    void connectionsThatDoNotRegisterAreFewAndShortLived() {
        startStoreRelay("registration_deadline_ms=1500");
        RelayProcess* server = server_.get();
        std::vector<std::unique_ptr<LoopbackTerminal>> strangers;
        for (int i = 0; i < 8; ++i)
            strangers.push_back(std::make_unique<LoopbackTerminal>(server->port(), kStranger));
        QVERIFY(server->waitForDiagnostic("새 연결 127.0.0.66"));
        LoopbackTerminal ninth(server->port(), kStranger);
        QVERIFY(ninth.waitForDisconnect());
        QVERIFY(server->waitForDiagnostic(
            "같은 주소에서 등록하지 않은 연결이 너무 많아 닫음 (8개): 127.0.0.66:"));
        // A stranger's incomplete message is small at most.
        LoopbackTerminal large(server->port(), "127.0.0.67");
        large.sendRaw(incompleteMessage(70'000));
        QVERIFY(large.waitForDisconnect());
        // The store's terminal registers and stays; the strangers go at the deadline.
        LoopbackTerminal tablet(server->port());
        tablet.registerAs("order_tab", "TAB-1");
        QVERIFY(tablet.waitForFrames(1));
        QVERIFY(everyoneDisconnects(strangers, 5000));
        QVERIFY(server->waitForDiagnostic("등록하지 않은 연결을 닫음 ("));
        QCOMPARE(tablet.socket().state(), QAbstractSocket::ConnectedState);
    }

    // Bad pieces and a flood of connections write a few lines, not one each.
    void aPeersBadInputAndChurnWriteFewLines() {
        start();
        RelayProcess& server = *server_;
        LoopbackTerminal sender(server.port(), "127.0.0.5");
        QByteArray pieces;
        for (int i = 0; i < 1'000; ++i) pieces += "x^EOM^";
        sender.sendRaw(pieces);
        sender.send(kGetMainPos);
        QVERIFY(sender.waitForFrames(1));
        for (int i = 0; i < 200; ++i) {
            LoopbackTerminal churn(server.port(), "127.0.0.6");
            QVERIFY(churn.connected());
        }
        LoopbackTerminal last(server.port(), "127.0.0.7");
        last.send(kGetMainPos);
        QVERIFY(last.waitForFrames(1));
        const QByteArray& lines = server.diagnostics();
        QVERIFY(lines.count("JSON 파싱 오류") <= 20);
        QVERIFY(lines.count("새 연결 127.0.0.6:") <= 20);
        QVERIFY2(lines.size() < 16'000, QByteArray::number(lines.size()).constData());
    }

    // A stranger's text reaches the log only with its control and direction characters escaped.
    void aStrangersTextIsEscapedInTheLog() {
        startStoreRelay();
        RelayProcess* server = server_.get();
        LoopbackTerminal stranger(server->port(), kStranger);
        stranger.registerAs("main_pos", QString::fromUtf8("POS\u202e1\u0085\u2028X"));
        QVERIFY(stranger.waitForDisconnect());
        QVERIFY(server->waitForDiagnostic("승인되지 않은 장치의 등록 거부"));
        const QByteArray& lines = server->diagnostics();
        QVERIFY2(lines.contains(R"((main_pos POS\u202e1\u0085\u2028X): 127.0.0.66:)"),
                 lines.right(400).constData());
        for (const char* raw : {"\u202e", "\u0085", "\u2028"})
            QVERIFY(!lines.contains(QString::fromUtf8(raw).toUtf8()));
    }
};

QTEST_GUILESS_MAIN(HeadlessGuestsTest)
#include "tst_headless_guests.moc"
