#include <QtTest>

#include "server/date_time.h"
#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

std::string ack(const std::string& messageId, const std::string& productCode,
                const std::string& deviceId) {
    return R"({"cmd":"ack_register_client","message_id":)" + messageId +
           R"(,"from_product_code":"order_server","from_floor_id":"","from_table_id":"","to_product_code":)" +
           productCode + R"(,"to_device_id":)" + deviceId +
           R"(,"message":"Client registration success","status":200}^EOM^)";
}

}  // namespace

class RegistrationTest : public QObject {
    Q_OBJECT

  private slots:
    void replyAndStore_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("tabletCount");
        QTest::newRow("order tablet")
            << R"({"cmd":"register_client","message_id":"m1","from_product_code":"order_tab","from_device_id":"T1"})"
            << QString::fromStdString(ack(R"("m1")", R"("order_tab")", R"("T1")")) << 1;
        QTest::newRow("without message_id")
            << R"({"cmd":"register_client","from_product_code":"order_tab","from_device_id":"T1"})"
            << QString::fromStdString(ack("null", R"("order_tab")", R"("T1")")) << 1;
        QTest::newRow("the server's own code is answered, not stored")
            << R"({"cmd":"register_client","message_id":"m1","from_product_code":"order_server","from_device_id":"S"})"
            << QString::fromStdString(ack(R"("m1")", R"("order_server")", R"("S")")) << 0;
        QTest::newRow("unknown code without device id")
            << R"({"cmd":"register_client","message_id":"m1","from_product_code":"ORDER_TAB"})"
            << QString::fromStdString(ack(R"("m1")", R"("ORDER_TAB")", "null")) << 0;
        QTest::newRow("no code at all")
            << R"({"cmd":"register_client","message_id":"m1"})"
            << QString::fromStdString(ack(R"("m1")", "null", "null")) << 0;
    }

    void replyAndStore() {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(int, tabletCount);
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.send(connection, request.toStdString() + "^EOM^");
        QCOMPARE(QString::fromStdString(fixture.writtenTo(connection)), reply);
        QCOMPARE(fixture.clients.getClientCount("order_tab"), std::size_t(tabletCount));
        QCOMPARE(fixture.clients.size(), std::size_t(tabletCount));
    }

    void storedClientCarriesNameAndTime() {
        RelayFixture fixture;
        const ConnectionId connection = fixture.registered("order_number_tab", "D1");
        const Client* client = fixture.clients.find(connection);
        QVERIFY(client != nullptr);
        QCOMPARE(client->productName(), std::string_view("KDS"));
        QCOMPARE(client->deviceId, std::string("D1"));
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")
                    .match(QString::fromStdString(formatDateTime(client->registeredAt)))
                    .hasMatch());
    }

    void servedCodeWithoutDeviceIdFailsAlone() {
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.actions.clear();
        fixture.send(connection, R"({"cmd":"register_client","from_product_code":"order_tab"})"
                                 "^EOM^" +
                                     RelayFixture::registration("order_tab", "T1"));
        QCOMPARE(fixture.actions.lines.size(), 1);
        QVERIFY(fixture.actions.lines[0].startsWith("처리되지 않은 오류: "));
        QCOMPARE(fixture.actions.writes.size(), std::size_t{1});  // only the second is answered
        QCOMPARE(fixture.clients.getClientCount("order_tab"), std::size_t{1});
    }

    void duplicateFromAnotherConnectionIsShutOut() {
        RelayFixture fixture;
        const ConnectionId earlier = fixture.registered("order_tab", "T1");
        fixture.registered("main_pos", "M1");
        const ConnectionId newcomer = fixture.open();
        fixture.actions.clear();
        fixture.send(newcomer, RelayFixture::registration("order_tab", "T1") +
                                   R"({"cmd":"get_main_pos"})"
                                   "^EOM^");

        QCOMPARE(fixture.actions.lines,
                 QStringList({"총 2개", "동일한 클라이언트가 연결되어 있음 - order_tab"}));
        QVERIFY(fixture.actions.writes.empty());  // no reply, and the rest of the chunk is dropped
        QCOMPARE(fixture.actions.destroyed, std::vector<ConnectionId>{newcomer});
        QCOMPARE(fixture.actions.stateChanges, 0);
        // The earlier entry is forgotten but its connection stays open.
        QVERIFY(fixture.clients.find(earlier) == nullptr);
        QVERIFY(fixture.actions.closed.empty());
        fixture.relay.heartbeat();
        QVERIFY(fixture.writtenTo(earlier).empty());
        // The refused connection's later data is not handled.
        fixture.send(newcomer, R"({"cmd":"get_main_pos"})"
                               "^EOM^");
        QVERIFY(fixture.actions.writes.size() == 1);  // the heartbeat to the main POS only
    }

    void sameRegistrationTwiceIsRefusedAsItsOwnDuplicate() {
        RelayFixture fixture;
        const ConnectionId connection = fixture.registered("order_tab", "T1");
        fixture.send(connection, RelayFixture::registration("order_tab", "T1"));
        QCOMPARE(fixture.actions.destroyed, std::vector<ConnectionId>{connection});
        QCOMPARE(fixture.clients.size(), std::size_t{0});
        fixture.relay.connectionEnded(connection);
        QCOMPARE(fixture.relay.trafficLog().size(), std::size_t{0});
    }

    void registeringAgainKeepsTheRegistrationOrder() {
        RelayFixture fixture;
        const ConnectionId first = fixture.registered("order_tab", "A");
        fixture.registered("order_tab", "B");
        fixture.send(first, RelayFixture::registration("order_pos", "A2"));
        QCOMPARE(fixture.clients.getClientCount("order_tab"), std::size_t{1});
        QCOMPARE(fixture.clients.getClientCount("order_pos"), std::size_t{1});
        QCOMPARE(fixture.clients.all().begin()->second->connection, first);
    }

    void mainPosOpensTheBusinessAndIsAnnouncedAfterTheChunk() {
        RelayFixture fixture;
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        const ConnectionId display = fixture.registered("order_number_display", "S1");
        fixture.registered("mini_pos", "N1");
        const ConnectionId mainPos = fixture.open();
        fixture.actions.clear();
        fixture.send(mainPos,
                     RelayFixture::registration("main_pos", "M1",
                                                R"(,"message_id":"r","sales_date":"2024-03-05")") +
                         R"({"cmd":"lock_table","from_product_code":"main_pos"})"
                         "^EOM^");

        QCOMPARE(fixture.relay.businessStatus(), std::string("OPEN"));
        QCOMPARE(fixture.relay.salesDate(), std::string("2024-03-05"));
        const auto& writes = fixture.actions.writes;
        QCOMPARE(writes.size(), std::size_t{5});
        QCOMPARE(writes[0].first, mainPos);  // the registration reply
        QCOMPARE(writes[1].first, tablet);   // the lock_table of the same chunk
        // Then one announcement per registered terminal that is not a main POS.
        QCOMPARE(writes[2].first, tablet);
        QCOMPARE(writes[3].first, display);
        QCOMPARE(writes[4].first, ConnectionId{3});
        const QRegularExpression announcement(
            R"(^\{"cmd":"ack_get_main_pos","message_id":"[A-Za-z0-9_-]{16}","from_product_code":"order_server","from_floor_id":"","from_table_id":"","to_product_code":"order_tab","to_device_id":"T1","status":200\}\^EOM\^$)");
        QVERIFY(announcement.match(QString::fromStdString(writes[2].second)).hasMatch());
        QVERIFY(writes[2].second.substr(30, 16) != writes[3].second.substr(30, 16));
    }

    void secondMainPosReopensWithItsSalesDate() {
        RelayFixture fixture;
        const ConnectionId first = fixture.registered("main_pos", "M1");
        fixture.send(
            first,
            R"({"cmd":"change_business_status","from_product_code":"main_pos","business_status":"close","sales_date":"d1"})"
            "^EOM^");
        QCOMPARE(fixture.relay.businessStatus(), std::string("CLOSE"));
        const ConnectionId second = fixture.open();
        fixture.send(second, RelayFixture::registration("main_pos", "M2"));
        QCOMPARE(fixture.relay.businessStatus(), std::string("OPEN"));
        QCOMPARE(fixture.relay.salesDate(), std::string(""));
    }
};

QTEST_APPLESS_MAIN(RegistrationTest)
#include "tst_registration.moc"
