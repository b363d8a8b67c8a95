/*
 * Checks who may use the relay while a list of approved devices is in force, and what changes when
 * it is off. With a list set, a registration must name a listed pair of product code and device
 * id, and other messages must come from a registered connection and claim that terminal's own
 * identity. A refused pair may wait for approval until a new list holds it, it is rejected, or
 * newer ones push it out. A refused registration destroys its connection, while a dropped message
 * leaves it open.
 */
#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// Builds a list from pairs of product code and device id; the other two members of KnownDevice are
// left empty.
KnownDevices listOf(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    KnownDevices devices;
    for (const auto& [code, id] : pairs) devices.add(KnownDevice{code, id, {}, {}});
    return devices;
}

// The store of the tests: a main POS and an order tablet, both approved and registered, and a
// stranger's connection that has not registered.
struct Store {
    // The list is set before the terminals register, so both registrations pass the approval
    // check. With listOn false no list is set, and the relay admits everyone.
    explicit Store(bool listOn = true) {
        if (listOn)
            fixture.relay.admitKnownDevicesOnly(
                listOf({{"main_pos", "POS-1"}, {"order_tab", "TAB-1"}}));
        mainPos = fixture.registered("main_pos", "POS-1");
        tablet = fixture.registered("order_tab", "TAB-1");
        stranger = fixture.open();
        // Has to come last, so that tests count writes and log lines without those of the set-up.
        fixture.actions.clear();
    }

    RelayFixture fixture;
    ConnectionId mainPos = 0;
    ConnectionId tablet = 0;
    ConnectionId stranger = 0;
};

}  // namespace

// Uses Store where a shop is already running and a bare RelayFixture where registration itself is
// tested. Each data row builds its own relay, so no list or waiting device carries over to the
// next.
class StoreTerminalsTest : public QObject {
    Q_OBJECT

  private slots:
    // Who may have a message handled, relayed or answered, with the list on and off.
    void messages_data() {
        QTest::addColumn<bool>("listOn");
        QTest::addColumn<QString>("sender");  // "tablet" or "stranger"
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("handled");
        // Claims the tablet's full identity. The tablet may send it; the stranger gets the very
        // same bytes relayed only while the list is off.
        const QString order =
            R"({"cmd":"place_order","from_product_code":"order_tab","from_device_id":"TAB-1","to_product_code":"main_pos"})";
        QTest::newRow("approved, sender fields its own") << true << "tablet" << order << true;
        // The device id may be left out, but not the product code: the row that claims none is
        // dropped although get_main_pos is a request the server answers itself.
        QTest::newRow("approved, no device id claimed")
            << true << "tablet"
            << R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos"})"
            << true;
        QTest::newRow("approved, claims another product code")
            << true << "tablet"
            << R"({"cmd":"place_order","from_product_code":"order_pos","to_product_code":"main_pos"})"
            << false;
        QTest::newRow("approved, claims another device id")
            << true << "tablet"
            << R"({"cmd":"place_order","from_product_code":"order_tab","from_device_id":"TAB-2","to_product_code":"main_pos"})"
            << false;
        QTest::newRow("approved, claims no product code") << true << "tablet"
                                                          << R"({"cmd":"get_main_pos"})" << false;
        QTest::newRow("approved, server-answered request")
            << true << "tablet"
            << R"({"cmd":"get_client_list","from_product_code":"order_tab","from_device_id":"TAB-1"})"
            << true;
        QTest::newRow("unregistered, order") << true << "stranger" << order << false;
        QTest::newRow("unregistered, client list")
            << true << "stranger"
            << R"({"cmd":"get_client_list","from_product_code":"order_tab","from_device_id":"TAB-1"})"
            << false;
        QTest::newRow("unregistered, business status change")
            << true << "stranger"
            << R"({"cmd":"change_business_status","from_product_code":"main_pos","business_status":"close"})"
            << false;
        QTest::newRow("list off, unregistered order") << false << "stranger" << order << true;
        QTest::newRow("list off, unregistered client list")
            << false << "stranger"
            << R"({"cmd":"get_client_list"})" << true;
    }

    void messages() {
        QFETCH(bool, listOn);
        QFETCH(QString, sender);
        QFETCH(QString, message);
        QFETCH(bool, handled);
        Store store(listOn);
        const ConnectionId from = sender == "tablet" ? store.tablet : store.stranger;
        store.fixture.send(from, message.toStdString() + "^EOM^");
        // Any write counts as handled, whoever gets it: the order goes to the main POS, the client
        // list back to the sender.
        QCOMPARE(!store.fixture.actions.writes.empty(), handled);
        // A dropped message writes one line that names the connection; it stays open.
        if (!handled) {
            QCOMPARE(store.fixture.actions.lines.size(), 1);
            QVERIFY(store.fixture.actions.lines[0].contains("메시지 버림"));
            QVERIFY(store.fixture.actions.lines[0].contains("127.0.0.1:"));
        }
        QVERIFY(store.fixture.actions.destroyed.empty());
        // Registering the main POS left the status at OPEN and no row may change it, which catches
        // the stranger's attempt to close the business.
        QCOMPARE(store.fixture.relay.businessStatus(), std::string("OPEN"));
    }

    // Which registrations are accepted with the list on.
    void registrations_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("waits");
        QTest::newRow("approved pair")
            << R"({"cmd":"register_client","from_product_code":"order_tab","from_device_id":"TAB-9"})"
            << true << false;
        QTest::newRow("invented device id")
            << R"({"cmd":"register_client","from_product_code":"main_pos","from_device_id":"FAKE"})"
            << false << true;
        // TAB-9 is approved as an order_tab. The list holds pairs, so the same id under main_pos
        // is unknown and waits for approval.
        QTest::newRow("approved id under another code")
            << R"({"cmd":"register_client","from_product_code":"main_pos","from_device_id":"TAB-9"})"
            << false << true;
        // This row and the two below are refused without waiting: a missing id, the code
        // order_server and an id that starts with a space are not offered for approval.
        QTest::newRow("no device id")
            << R"({"cmd":"register_client","from_product_code":"main_pos"})" << false << false;
        QTest::newRow("the server's own code")
            << R"({"cmd":"register_client","from_product_code":"order_server","from_device_id":"S"})"
            << false << false;
        QTest::newRow("device id that cannot be listed")
            << R"({"cmd":"register_client","from_product_code":"main_pos","from_device_id":" X"})"
            << false << false;
    }

    void registrations() {
        QFETCH(QString, request);
        QFETCH(bool, accepted);
        QFETCH(bool, waits);
        RelayFixture fixture;
        fixture.relay.admitKnownDevicesOnly(listOf({{"order_tab", "TAB-9"}}));
        const ConnectionId connection = fixture.open();
        fixture.actions.clear();
        // The refused registration ends the handling of its data, like a duplicate.
        fixture.send(connection,
                     request.toStdString() + "^EOM^" + R"({"cmd":"get_main_pos"})" + "^EOM^");
        QCOMPARE(fixture.clients.size(), std::size_t(accepted ? 1 : 0));
        // A refusal leaves no write at all, neither an answer to the registration nor one to the
        // get_main_pos behind it.
        QCOMPARE(fixture.actions.writes.empty(), !accepted);
        QCOMPARE(fixture.actions.destroyed.size(), std::size_t(accepted ? 0 : 1));
        QCOMPARE(fixture.relay.waitingDevices().size(), std::size_t(waits ? 1 : 0));
        if (!accepted) {
            QVERIFY(fixture.actions.lines.first().startsWith("승인되지 않은 장치의 등록 거부 ("));
            // In the fixture a connection's port is 50000 plus its id, which ties the line to this
            // connection.
            QVERIFY(fixture.actions.lines.first().endsWith("): 127.0.0.1:" +
                                                           QString::number(50000 + connection)));
        }
    }

    // The stranger who reaches the port: registers as a main POS with an invented id, and tries
    // every way of sending or learning something; the store's terminals never hear of it.
    void aStrangerNeitherReceivesNorRelays() {
        Store store;
        // The refusal destroys this connection, so the further attempts need a second one.
        store.fixture.send(store.stranger, RelayFixture::registration("main_pos", "INVENTED"));
        const ConnectionId second = store.fixture.open();
        store.fixture.send(
            second,
            std::string(
                R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos"})") +
                "^EOM^" + R"({"cmd":"call_staff","from_product_code":"order_tab"})" + "^EOM^" +
                R"({"cmd":"lock_table","from_product_code":"order_tab"})" + "^EOM^" +
                R"({"cmd":"get_client_list"})" + "^EOM^");
        // Serves as the control: the approved tablet sends the same order that the second
        // connection tried. POS-1 appearing once means that this copy arrived and the other did
        // not.
        store.fixture.send(
            store.tablet,
            R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos"})"
            "^EOM^");
        QVERIFY(store.fixture.writtenTo(store.stranger).empty());
        QVERIFY(store.fixture.writtenTo(second).empty());
        QCOMPARE(store.fixture.receivers(), QStringList{"POS-1"});  // the tablet's order only
        // Without a list, lock_table can write this line even when nobody receives the message, so
        // its absence shows that the stranger's message never reached the rules.
        QVERIFY(!store.fixture.actions.lines.contains("테이블 상태 업데이트"));
    }

    void aListWithoutARegisteredTerminalClosesIt() {
        Store store;
        const ConnectionId display = store.fixture.open();
        // A new list replaces the old one, so the two registered devices are named again; one left
        // out would have its connection closed.
        store.fixture.relay.admitKnownDevicesOnly(
            listOf({{"main_pos", "POS-1"}, {"order_tab", "TAB-1"}, {"order_number_display", "D"}}));
        store.fixture.send(display, RelayFixture::registration("order_number_display", "D"));
        store.fixture.actions.clear();

        // main_pos POS-1 is missing now, while the tablet and the display are still listed. The
        // relay closes that one connection and removes its client within this call.
        store.fixture.relay.admitKnownDevicesOnly(
            listOf({{"order_tab", "TAB-1"}, {"order_number_display", "D"}}));
        QCOMPARE(store.fixture.actions.closed, std::vector<ConnectionId>{store.mainPos});
        QVERIFY(store.fixture.clients.find(store.mainPos) == nullptr);
        QCOMPARE(store.fixture.actions.lines.first(),
                 "승인 목록에 없는 장치의 연결을 닫음: 127.0.0.1:" +
                     QString::number(50000 + store.mainPos) + " (main_pos POS-1)");
        // The others hear that the main POS is gone; its end records no abnormal shutdown.
        const std::string tabletGot = store.fixture.writtenTo(store.tablet);
        QVERIFY(tabletGot.find(R"("cmd":"ack_get_main_pos")") != std::string::npos);
        QVERIFY(tabletGot.find(R"("status":300)") != std::string::npos);
        // The end of the closed connection is reported afterwards. By then the terminal is no
        // longer registered, so no entry is made in the traffic log.
        store.fixture.relay.connectionEnded(store.mainPos);
        QCOMPARE(store.fixture.relay.trafficLog().size(), std::size_t{0});
    }

    void waitingDevices() {
        RelayFixture fixture;
        // An empty list is still a list: nobody is admitted, and the pairs tried below wait.
        fixture.relay.admitKnownDevicesOnly({});
        // Opens a connection for each attempt, because a refusal destroys the one it came in on.
        const auto tryToRegister = [&](const std::string& code, const std::string& id) {
            fixture.send(fixture.open(), RelayFixture::registration(code, id));
        };
        tryToRegister("main_pos", "A");
        tryToRegister("order_tab", "B");
        tryToRegister("main_pos", "A");  // the same device again is listed once
        QCOMPARE(fixture.relay.waitingDevices().size(), std::size_t{2});
        QCOMPARE(fixture.relay.waitingDevices()[0].deviceId, std::string("A"));
        // Sequence numbers follow the order of arrival, so A has the lower one; trying A again did
        // not move it behind B.
        QVERIFY(fixture.relay.waitingDevices()[0].sequence <
                fixture.relay.waitingDevices()[1].sequence);

        // Approval: a list that holds the pair takes it off, and its next registration succeeds.
        fixture.relay.admitKnownDevicesOnly(listOf({{"main_pos", "A"}}));
        // B remains, as setting a list takes off just the pairs it holds.
        QCOMPARE(fixture.relay.waitingDevices().size(), std::size_t{1});
        const ConnectionId approved = fixture.open();
        fixture.send(approved, RelayFixture::registration("main_pos", "A"));
        QVERIFY(fixture.clients.find(approved) != nullptr);

        // Rejection: not offered again while the program runs.
        fixture.relay.rejectWaitingDevice("order_tab", "B");
        tryToRegister("order_tab", "B");
        QVERIFY(fixture.relay.waitingDevices().empty());

        // A flood of invented ids keeps only the newest.
        for (int i = 0; i < 200; ++i) tryToRegister("order_kiosk", "K" + std::to_string(i));
        QCOMPARE(fixture.relay.waitingDevices().size(), RelayServer::kMaxWaitingDevices);
        QCOMPARE(fixture.relay.waitingDevices().back().deviceId, std::string("K199"));

        // Turning the list off admits everyone and forgets who waited.
        fixture.relay.admitEveryone();
        QVERIFY(fixture.relay.waitingDevices().empty());
        const ConnectionId anyone = fixture.open();
        // B was rejected above, yet it registers now: a rejection has no effect once the list is
        // off.
        fixture.send(anyone, RelayFixture::registration("order_tab", "B"));
        QVERIFY(fixture.clients.find(anyone) != nullptr);
    }

    // A register_client for a pair that may be registered already, from the registered
    // terminal's address or another, with the list on and off.
    void duplicates_data() {
        QTest::addColumn<bool>("listOn");
        QTest::addColumn<bool>("sameAddress");
        // approved picks the device id: POS-1, which is listed, or POS-X, which is not. With the
        // list off it merely chooses between the two ids.
        QTest::addColumn<bool>("approved");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("outcome");
        // The test compares outcome with these same words, so a text changed here must be changed
        // there too.
        const QString registers = "registers";
        const QString keepsPlace = "refused, the registered one stays";
        const QString forgets = "refused, the registered one forgotten";
        const QString unknown = "refused as not approved";
        // With the list on, a connected terminal keeps its place against other addresses.
        QTest::newRow("on, other address, registered")
            << true << false << true << true << keepsPlace;
        // From its own address it is the device reconnecting: the duplicate rule holds.
        QTest::newRow("on, same address, registered") << true << true << true << true << forgets;
        QTest::newRow("on, other address, free") << true << false << true << false << registers;
        QTest::newRow("on, same address, free") << true << true << true << false << registers;
        // These rows have no registered terminal, since an unlisted pair could not have registered
        // while the list is on.
        QTest::newRow("on, unknown pair, other address")
            << true << false << false << false << unknown;
        QTest::newRow("on, unknown pair, same address")
            << true << true << false << false << unknown;
        // With the list off the duplicate rule holds whatever the address.
        QTest::newRow("off, other address, registered")
            << false << false << true << true << forgets;
        QTest::newRow("off, same address, registered") << false << true << true << true << forgets;
        QTest::newRow("off, unlisted pair, registered")
            << false << false << false << true << forgets;
        QTest::newRow("off, other address, free") << false << false << true << false << registers;
    }

    void duplicates() {
        QFETCH(bool, listOn);
        QFETCH(bool, sameAddress);
        QFETCH(bool, approved);
        QFETCH(bool, registered);
        QFETCH(QString, outcome);
        RelayFixture fixture;
        if (listOn) fixture.relay.admitKnownDevicesOnly(listOf({{"main_pos", "POS-1"}}));
        const std::string deviceId = approved ? "POS-1" : "POS-X";
        // 0 stands for no earlier terminal; the id is used only when registered is true.
        const ConnectionId earlier =
            registered ? fixture.registered("main_pos", deviceId, "10.0.0.1") : 0;
        const ConnectionId newcomer = fixture.open(sameAddress ? "10.0.0.1" : "10.0.0.2");
        fixture.actions.clear();
        fixture.send(newcomer, RelayFixture::registration("main_pos", deviceId));

        const bool newcomerRegistered = fixture.clients.find(newcomer) != nullptr;
        QCOMPARE(newcomerRegistered, outcome == "registers");
        QCOMPARE(fixture.writtenTo(newcomer).empty(), !newcomerRegistered);
        // A newcomer is either registered and answered, or cut without a reply. In a refused row
        // destroyed holds the newcomer alone.
        QCOMPARE(fixture.actions.destroyed,
                 newcomerRegistered ? std::vector<ConnectionId>{} : std::vector{newcomer});
        if (registered) {
            // Either way the registered connection is never closed or written to.
            QCOMPARE(fixture.clients.find(earlier) != nullptr,
                     outcome == "refused, the registered one stays");
            // A forgotten terminal is gone from the clients, but its connection stays open and it
            // is sent nothing about it.
            QVERIFY(fixture.writtenTo(earlier).empty());
            QVERIFY(fixture.actions.closed.empty());
        }
        if (outcome == "refused, the registered one stays") {
            QCOMPARE(fixture.actions.lines,
                     QStringList{"다른 주소에서 이미 연결된 장치의 등록 거부 (main_pos POS-1): "
                                 "10.0.0.2:" +
                                 QString::number(50000 + newcomer) +
                                 " (연결된 곳 10.0.0.1:" + QString::number(50000 + earlier) + ")"});
        }
        if (outcome == "refused, the registered one forgotten")
            QCOMPARE(fixture.actions.lines.last(), "동일한 클라이언트가 연결되어 있음 - main_pos");
    }

    // The real main POS that comes back from a new address while the registered connection
    // lives gets in once that connection has ended (a dead peer is found within a minute).
    void aDeviceFromANewAddressGetsInOnceItsOldConnectionEnded() {
        Store store;
        const ConnectionId moved = store.fixture.open("10.0.0.7");
        // Refused, since POS-1 is still registered from another address. The refusal also destroys
        // this connection, hence the new one below.
        store.fixture.send(moved, RelayFixture::registration("main_pos", "POS-1"));
        QVERIFY(store.fixture.clients.find(store.mainPos) != nullptr);
        // The end of the old connection frees the pair, so the next registration from the same new
        // address finds no holder and succeeds.
        store.fixture.relay.connectionEnded(store.mainPos);
        const ConnectionId again = store.fixture.open("10.0.0.7");
        store.fixture.send(again, RelayFixture::registration("main_pos", "POS-1"));
        QVERIFY(store.fixture.clients.find(again) != nullptr);
        QCOMPARE(store.fixture.relay.businessStatus(), std::string("OPEN"));
    }
};

// This main creates a QCoreApplication but nothing of the GUI.
QTEST_GUILESS_MAIN(StoreTerminalsTest)
#include "tst_store_terminals.moc"
