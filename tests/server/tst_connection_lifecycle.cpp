#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

const std::string kHeartbeat = "{\"cmd\":\"heartbeat\"}^EOM^";

}  // namespace

class ConnectionLifecycleTest : public QObject {
    Q_OBJECT

  private slots:
    void newConnectionIsLogged() {
        RelayFixture fixture;
        fixture.open();
        QCOMPARE(fixture.actions.lines, QStringList{"새 연결 127.0.0.1:50001"});
    }

    void endOfARegisteredTerminalIsRecorded() {
        RelayFixture fixture;
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        const ConnectionId unregistered = fixture.open();
        fixture.relay.connectionEnded(unregistered);
        QCOMPARE(fixture.relay.trafficLog().size(), std::size_t{0});

        int registryChanges = 0;
        fixture.clients.addListener([&] { ++registryChanges; });
        fixture.relay.connectionEnded(tablet);
        QCOMPARE(registryChanges, 1);
        QCOMPARE(fixture.clients.getClientCount("order_tab"), std::size_t{0});
        QCOMPARE(fixture.actions.stateChanges, 1);
        const MsgHeader& entry = fixture.relay.trafficLog().entries().front();
        QCOMPARE(entry.cmd, std::optional<std::string>("abnormal_shutdown"));
        QCOMPARE(entry.fromProductCode, std::optional<std::string>("order_tab"));
        QCOMPARE(entry.fromDeviceId, std::optional<std::string>("T1"));
        QCOMPARE(entry.toProductCode, std::optional<std::string>(""));
        QCOMPARE(entry.messageId, std::optional<std::string>(""));
        QVERIFY(!entry.toDeviceId && !entry.businessStatus && !entry.salesDate &&
                !entry.messageText);
        QCOMPARE(entry.messageDt->size(), std::size_t{19});
    }

    void newestEntryFirstAndTheLogIsBounded() {
        RelayFixture fixture;
        for (int i = 0; i < 10005; ++i) {
            fixture.relay.connectionEnded(fixture.registered("order_tab", "T" + std::to_string(i)));
        }
        QCOMPARE(fixture.relay.trafficLog().size(), TrafficLog::kMaxEntries);
        QCOMPARE(fixture.relay.trafficLog().entries().front().fromDeviceId,
                 std::optional<std::string>("T10004"));
        QCOMPARE(fixture.relay.trafficLog().entries().back().fromDeviceId,
                 std::optional<std::string>("T5"));
        fixture.relay.clearTrafficLog();
        QCOMPARE(fixture.relay.trafficLog().size(), std::size_t{0});
    }

    void heartbeatGoesToRegisteredTerminalsInOrder() {
        RelayFixture fixture;
        fixture.relay.heartbeat();
        QVERIFY(fixture.actions.writes.empty() && fixture.actions.lines.empty());
        fixture.registered("order_pos", "P1");
        fixture.registered("main_pos", "M1");
        fixture.registered("order_pos", "P2");
        fixture.open();
        fixture.actions.clear();
        fixture.relay.heartbeat();
        QCOMPARE(fixture.receivers(), QStringList({"P1", "M1", "P2"}));
        for (const auto& [connection, bytes] : fixture.actions.writes) QCOMPARE(bytes, kHeartbeat);
        QCOMPARE(fixture.actions.lines,
                 QStringList({"연결제품코드: order_pos", "연결제품코드: main_pos",
                              "연결제품코드: order_pos"}));
    }

    void heartbeatToAConnectionTheServerClosedFailsAtOnce() {
        RelayFixture fixture;
        fixture.registered("order_tab", "B");
        const ConnectionId tablet = fixture.registered("order_tab", "A");
        // Claiming another terminal's identity closes this connection, which stays registered as A.
        fixture.send(tablet, RelayFixture::registration("order_tab", "B"));
        fixture.actions.clear();
        fixture.relay.heartbeat();
        QCOMPARE(fixture.actions.lines,
                 QStringList({"연결제품코드: order_tab", "heartbeat 오류발생"}));
        QVERIFY(fixture.actions.writes.empty());
    }

    void stopClosesRegisteredConnectionsOnly() {
        RelayFixture fixture;
        fixture.relay.serverStarted();
        QVERIFY(fixture.relay.serverStatus() == ServerStatus::on);
        const ConnectionId a = fixture.registered("order_tab", "T1");
        const ConnectionId b = fixture.registered("main_pos", "M1");
        const ConnectionId c = fixture.registered("order_pos", "P1");
        const ConnectionId unregistered = fixture.open();
        int registryChanges = 0;
        fixture.clients.addListener([&] { ++registryChanges; });
        fixture.actions.clear();

        fixture.relay.serverStopped();
        QCOMPARE(fixture.actions.closed, std::vector<ConnectionId>({a, b, c}));
        QVERIFY(fixture.actions.destroyed.empty());
        QCOMPARE(fixture.clients.size(), std::size_t{0});
        QCOMPARE(registryChanges, 0);
        QVERIFY(fixture.relay.serverStatus() == ServerStatus::off);
        QCOMPARE(toString(fixture.relay.serverStatus()), std::string_view("ServerStatus.off"));

        for (ConnectionId closed : {a, b, c}) fixture.relay.connectionEnded(closed);
        QCOMPARE(fixture.relay.trafficLog().size(), std::size_t{0});
        fixture.send(unregistered, R"({"cmd":"get_main_pos"})"
                                   "^EOM^");
        QVERIFY(!fixture.writtenTo(unregistered).empty());
        fixture.relay.heartbeat();
        QCOMPARE(fixture.actions.writes.size(), std::size_t{1});
    }

    void restartAppGoesToThatTerminalOnly() {
        RelayFixture fixture;
        fixture.registered("order_tab", "T1");
        const ConnectionId kiosk = fixture.registered("order_kiosk", "K1");
        const Client client = *fixture.clients.find(kiosk);
        fixture.relay.sendRestartApp(kiosk, client);
        QCOMPARE(fixture.receivers(), QStringList{"K1"});
        QVERIFY(
            QRegularExpression(
                R"(^\{"cmd":"restart_app","message_id":"[A-Za-z0-9_-]{16}","from_product_code":"order_server","to_product_code":"order_kiosk","to_device_id":"K1","status":100\}\^EOM\^$)")
                .match(QString::fromStdString(fixture.writtenTo(kiosk)))
                .hasMatch());
        QCOMPARE(fixture.actions.lines, QStringList{"재시작 호출"});
        QCOMPARE(fixture.relay.trafficLog().size(), std::size_t{0});

        fixture.relay.connectionEnded(kiosk);
        fixture.actions.clear();
        fixture.relay.sendRestartApp(kiosk, client);
        QCOMPARE(fixture.actions.lines, QStringList({"재시작 호출", "restart_app 오류발생"}));
    }
};

QTEST_APPLESS_MAIN(ConnectionLifecycleTest)
#include "tst_connection_lifecycle.moc"
