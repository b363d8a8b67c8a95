#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

// Every row of the relay rule table against one fleet of terminals: exactly the listed
// terminals receive the byte-exact frame, in registration order, with the listed log lines.
class RelayRulesTest : public QObject {
    Q_OBJECT

  private:
    // Registers the fleet in this order; a terminal is named by its device id.
    void registerFleet(RelayFixture& fixture) {
        const std::pair<const char*, const char*> fleet[] = {
            {"main_pos", "M1"},
            {"main_pos", "M2"},
            {"mini_pos", "N1"},
            {"order_pos", "P1"},
            {"order_pos", "P2"},
            {"order_tab", "T1"},
            {"order_tab", "T2"},
            {"order_kiosk", "K1"},
            {"order_number_tab", "D1"},
            {"order_number_tab", "D2"},
            {"order_number_display", "S1"},
            {"order_number_display", "S2"},
            // The same device id as an order tablet, under another product code.
            {"order_pos", "T1"},
        };
        for (const auto& [productCode, deviceId] : fleet) fixture.registered(productCode, deviceId);
    }

  private slots:
    void relaysToExactlyTheRuleReceivers_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("receivers");
        QTest::addColumn<QStringList>("lines");

        const QStringList none;
        const QStringList tables{"테이블 상태 업데이트"};
        auto row = [](const char* name, const char* message, QStringList receivers,
                      QStringList lines = {}) {
            QTest::newRow(name) << QString::fromUtf8(message) << receivers << lines;
        };
        // Receivers name device ids; the order_pos with device id T1 is named T1 as well, so a
        // list of ["T1","T1"] means the order tablet and that order POS.
        row("1 place_order tab to main_pos",
            R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos","order":{"n":1}})",
            {"M1", "M2"},
            {"place_order: order_tab - main_pos", "place_order: order_tab - main_pos"});
        row("2 place_order kiosk to mini_pos",
            R"({"cmd":"place_order","from_product_code":"order_kiosk","to_product_code":"mini_pos"})",
            {"N1"}, {"place_order: order_kiosk - mini_pos"});
        row("3 place_order main_pos to one order_number_tab",
            R"({"cmd":"place_order","from_product_code":"main_pos","to_product_code":"order_number_tab","to_device_id":"D2"})",
            {"D2"});
        row("4 place_order tab to every order_number_tab",
            R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"order_number_tab","to_device_id":"D2"})",
            {"D1", "D2"});
        row("place_order kiosk to order_number_tab reaches nobody",
            R"({"cmd":"place_order","from_product_code":"order_kiosk","to_product_code":"order_number_tab"})",
            none);
        row("place_order without sender reaches nobody",
            R"({"cmd":"place_order","to_product_code":"main_pos"})", none);
        row("5 placed_order to a tablet reaches it and every order_pos",
            R"({"cmd":"placed_order","from_product_code":"main_pos","to_product_code":"order_tab","to_device_id":"T2"})",
            {"P1", "P2", "T2", "T1"});
        row("5 placed_order to order_pos also reaches the order_number_tab of the device",
            R"({"cmd":"placed_order","from_product_code":"main_pos","to_product_code":"order_pos","to_device_id":"D1"})",
            {"P1", "P2", "D1", "T1"});
        row("placed_order from a tablet reaches nobody",
            R"({"cmd":"placed_order","from_product_code":"order_tab","to_product_code":"order_tab","to_device_id":"T2"})",
            none);
        row("6 complete_order",
            R"({"cmd":"complete_order","from_product_code":"order_number_tab","to_product_code":"main_pos"})",
            {"M1", "M2"},
            {"completed_order: order_number_tab - main_pos",
             "completed_order: order_number_tab - main_pos"});
        row("7 completed_order to tablets",
            R"({"cmd":"completed_order","from_product_code":"main_pos","to_product_code":"order_tab"})",
            {"T1", "T2"},
            {"completed_order: main_pos - order_tab", "completed_order: main_pos - order_tab"});
        row("8 completed_order to order_number_tabs",
            R"({"cmd":"completed_order","from_product_code":"order_kiosk","to_product_code":"order_number_tab"})",
            {"D1", "D2"},
            {"completed_order: order_kiosk - order_number_tab",
             "completed_order: order_kiosk - order_number_tab"});
        row("completed_order to order_pos reaches nobody",
            R"({"cmd":"completed_order","from_product_code":"main_pos","to_product_code":"order_pos"})",
            none);
        row("9 get_order",
            R"({"cmd":"get_order","from_product_code":"order_pos","to_product_code":"main_pos"})",
            {"M1", "M2"}, {"get_order: order_pos - main_pos", "get_order: order_pos - main_pos"});
        row("10 ack_get_order matches the device id only",
            R"({"cmd":"ack_get_order","from_product_code":"main_pos","to_product_code":"order_kiosk","to_device_id":"T1"})",
            {"T1", "T1"});
        row("11 request_receipt", R"({"cmd":"request_receipt"})", {"M1", "M2"});
        row("12 lock_table from main_pos", R"({"cmd":"lock_table","from_product_code":"main_pos"})",
            {"T1", "T2"}, tables);
        row("13 lock_table from order_pos",
            R"({"cmd":"lock_table","from_product_code":"order_pos"})", {"M1", "M2"}, tables);
        row("lock_table from mini_pos still logs",
            R"({"cmd":"lock_table","from_product_code":"mini_pos"})", none, tables);
        row("14 unlock_table from main_pos",
            R"({"cmd":"unlock_table","from_product_code":"main_pos"})", {"T1", "T2"});
        row("15 unlock_table from order_tab",
            R"({"cmd":"unlock_table","from_product_code":"order_tab"})", {"M1", "M2"});
        row("16 ack_lock_table reaches the addressed device",
            R"({"cmd":"ack_lock_table","to_product_code":"order_tab","to_device_id":"T1"})",
            {"T1"});
        row("17 ack_place_order matches the device id",
            R"({"cmd":"ack_place_order","to_product_code":"main_pos","to_device_id":"T1"})",
            {"T1", "T1"});
        row("18 set_status matches the device id", R"({"cmd":"set_status","to_device_id":"T1"})",
            {"T1", "T1"});
        row("19 number_order", R"({"cmd":"number_order","from_product_code":"main_pos"})",
            {"M1", "M2", "S1", "S2"});
        row("19 reset_number_order", R"({"cmd":"reset_number_order"})", {"M1", "M2", "S1", "S2"});
        row("20 get_status", R"({"cmd":"get_status","to_product_code":"order_pos"})",
            {"P1", "P2", "T1"},
            {R"(get_status {"cmd":"get_status","to_product_code":"order_pos"}^EOM^)"});
        row("21 ack_get_status",
            R"({"cmd":"ack_get_status","to_product_code":"order_pos","to_device_id":"P2"})",
            {"P2"});
        row("22 update_order", R"({"cmd":"update_order","to_product_code":"order_tab"})",
            {"T1", "T2"});
        row("23 ack_update_order to order_pos",
            R"({"cmd":"ack_update_order","to_product_code":"order_pos"})", {"P1", "P2", "T1"});
        row("23 ack_update_order elsewhere reaches nobody",
            R"({"cmd":"ack_update_order","to_product_code":"main_pos"})", none);
        row("24 update_order_item", R"({"cmd":"update_order_item","to_product_code":"main_pos"})",
            {"M1", "M2"});
        row("25 updated_order to one tablet",
            R"({"cmd":"updated_order","to_product_code":"order_tab","to_device_id":"T2"})", {"T2"});
        row("25 updated_order to order_pos reaches every order_pos",
            R"({"cmd":"updated_order","to_product_code":"order_pos","to_device_id":"P1"})",
            {"P1", "P2", "T1"});
        row("25 updated_order from order_pos to main_pos reaches every main_pos",
            R"({"cmd":"updated_order","from_product_code":"order_pos","to_product_code":"main_pos","to_device_id":"M2"})",
            {"M1", "M2"});
        row("25 updated_order from a tablet to main_pos reaches the device",
            R"({"cmd":"updated_order","from_product_code":"order_tab","to_product_code":"main_pos","to_device_id":"M2"})",
            {"M2"});
        row("26 update_goods", R"({"cmd":"update_goods","to_product_code":"order_kiosk"})", {"K1"});
        row("27 get_client_order", R"({"cmd":"get_client_order","to_product_code":"mini_pos"})",
            {"N1"});
        row("28 ack_get_client_order",
            R"({"cmd":"ack_get_client_order","to_product_code":"order_number_display"})",
            {"S1", "S2"});
        row("29 get_unplaced_order",
            R"({"cmd":"get_unplaced_order","to_product_code":"order_tab","to_device_id":"T2"})",
            {"T2"});
        row("30 ack_get_unplaced_order",
            R"({"cmd":"ack_get_unplaced_order","to_product_code":"main_pos"})", {"M1", "M2"});
        row("31 call_staff to tablets and every main_pos",
            R"({"cmd":"call_staff","to_product_code":"order_tab"})", {"M1", "M2", "T1", "T2"},
            {"직원 호출 - call_staff"});
        row("31 call_staff to main_pos gives one copy each",
            R"({"cmd":"call_staff","to_product_code":"main_pos"})", {"M1", "M2"},
            {"직원 호출 - call_staff"});
        row("unknown command is dropped silently",
            R"({"cmd":"pass_msg","to_product_code":"main_pos"})", none);
        row("heartbeat from a terminal is dropped", R"({"cmd":"heartbeat"})", none);
        row("message without cmd is dropped", R"({"to_product_code":"main_pos"})", none);
        row("commands are case-sensitive",
            R"({"cmd":"Place_order","from_product_code":"order_tab","to_product_code":"main_pos"})",
            none);
    }

    void relaysToExactlyTheRuleReceivers() {
        QFETCH(QString, message);
        QFETCH(QStringList, receivers);
        QFETCH(QStringList, lines);
        RelayFixture fixture;
        registerFleet(fixture);
        const ConnectionId sender = fixture.open();
        fixture.actions.clear();

        const std::string text = message.toStdString();
        fixture.send(sender, text + "^EOM^");

        QCOMPARE(fixture.receivers(), receivers);
        for (const auto& [connection, bytes] : fixture.actions.writes)
            QCOMPARE(bytes, text + "^EOM^");
        QCOMPARE(fixture.actions.lines, lines);
    }

    // Commands are found by a hash of a few of their bytes: one that shares those bytes, or
    // differs from a command of the table in one letter, is no command of the table.
    void commandsThatResembleOnesOfTheTableAreNotRelayed_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"plaxe_order", "numbxr_order", "place_orde", "place_orderr",
                                    "Place_order", "place order", "call_stafff", "x", ""})
            QTest::newRow(command) << QString::fromUtf8(command);
    }

    void commandsThatResembleOnesOfTheTableAreNotRelayed() {
        QFETCH(QString, command);
        RelayFixture fixture;
        registerFleet(fixture);
        const ConnectionId sender = fixture.registered("order_tab", "sender");
        fixture.send(sender,
                     R"({"cmd":")" + command.toStdString() +
                         R"(","from_product_code":"order_tab","to_product_code":"main_pos"})"
                         "^EOM^");
        QCOMPARE(fixture.receivers(), QStringList());
    }

    void senderReceivesItsOwnMessageWhenItMatches() {
        RelayFixture fixture;
        const ConnectionId mainPos = fixture.registered("main_pos", "M1");
        fixture.registered("order_number_display", "S1");
        fixture.send(mainPos, R"({"cmd":"number_order","from_product_code":"main_pos"})"
                              "^EOM^");
        QCOMPARE(fixture.receivers(), QStringList({"M1", "S1"}));
    }

    void frameKeepsTheSendersBytes() {
        RelayFixture fixture;
        fixture.registered("main_pos", "M1");
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        const std::string message =
            "\r\n  { \"to_product_code\" : \"main_pos\", "
            "\"cmd\":\"place_order\",\"from_product_code\":"
            "\"order_tab\", \"order\": {\"메뉴\": \"김치찌개\", \"qty\": 2.50, \"id\": "
            "123456789012345678901234567890} } \t";
        fixture.send(tablet, message + "^EOM^");
        QCOMPARE(fixture.actions.writes.size(), std::size_t{1});
        QCOMPARE(fixture.actions.writes[0].second, message + "^EOM^");
    }

    void tenThousandIdleTerminalsDoNotChangeWhoReceives() {
        RelayFixture fixture;
        for (int i = 0; i < 10000; ++i)
            fixture.registered("order_number_display", "idle" + std::to_string(i));
        fixture.registered("main_pos", "M1");
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        fixture.send(
            tablet,
            R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos"})"
            "^EOM^");
        QCOMPARE(fixture.receivers(), QStringList{"M1"});
    }
};

QTEST_APPLESS_MAIN(RelayRulesTest)
#include "tst_relay_rules.moc"
