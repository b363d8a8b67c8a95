#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// A product code with a quotation mark and a reverse solidus, as JSON writes it.
const QString kEscapedCode = "\"kiosk\\\"\\\\\"";
const std::string kEnvelopeTail =
    R"("from_product_code":"order_server","from_floor_id":"","from_table_id":"",)";

}  // namespace

class ServerRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void repliesByteForByte_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("line");
        const auto reply = [](const std::string& body) {
            return QString::fromStdString(body + "^EOM^");
        };
        QTest::newRow("get_main_pos not found")
            << R"({"cmd":"get_main_pos","message_id":"q","from_product_code":"order_tab","from_device_id":"T9"})"
            << reply(
                   R"({"cmd":"ack_get_main_pos","message_id":"q",)" + kEnvelopeTail +
                   R"("to_product_code":"order_tab","to_device_id":"T9","message":"메인포스(또는 미니포스)를 찾을 수 없습니다.","status":300})")
            << ">>> get_main_pos 수신";
        QTest::newRow("get_business_status initial")
            << R"({"cmd":"get_business_status","from_product_code":"order_tab"})"
            << reply(
                   R"({"cmd":"ack_get_business_status","message_id":null,)" + kEnvelopeTail +
                   R"("to_product_code":"order_tab","to_device_id":null,"message":"영업상태 반환","status":200,"business_status":"CLOSE","sales_date":""})")
            << "영업상태 요청 - get_business_status";
        QTest::newRow("change_business_status from a non-main_pos")
            << QString(
                   "{\"cmd\":\"change_business_status\",\"message_id\":\"c\",\"from_product_"
                   "code\":") +
                   kEscapedCode + ",\"business_status\":\"open\"}"
            << reply(
                   R"({"cmd":"ack_change_business_status","message_id":"c",)" + kEnvelopeTail +
                   "\"to_product_code\":" + kEscapedCode.toStdString() +
                   R"(,"to_device_id":null,"message":"ack_change_business_status success","status":200})")
            << "영업상태변경 - change_business_status";
        QTest::newRow("get_client_list empty")
            << R"({"cmd":"get_client_list","message_id":"\u0001"})"
            << reply(
                   R"({"cmd":"ack_get_client_list","message_id":"\u0001",)" + kEnvelopeTail +
                   R"("to_product_code":null,"to_device_id":null,"message":"현재 접속중인 클라이언트 리스트 반환","status":200,"clients":[]})")
            << "클라이언트 리스트 요청 - get_client_list";
    }

    void repliesByteForByte() {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(QString, line);
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.actions.clear();
        fixture.send(connection, request.toStdString() + "^EOM^");
        QCOMPARE(QString::fromStdString(fixture.writtenTo(connection)), reply);
        QCOMPARE(fixture.actions.lines, QStringList{line});
    }

    void mainPosIsFoundByMainOrMiniPos() {
        RelayFixture fixture;
        fixture.registered("mini_pos", "N1");
        const ConnectionId asker = fixture.open();
        fixture.send(asker, R"({"cmd":"get_main_pos"})"
                            "^EOM^");
        QVERIFY(fixture.writtenTo(asker).find(
                    R"("message":"메인포스(또는 미니포스)를 찾았습니다.","status":200})") !=
                std::string::npos);
    }

    void clientListInRegistrationOrder() {
        RelayFixture fixture;
        fixture.registered("order_tab", "T1");
        const ConnectionId mainPos = fixture.registered("main_pos", "M1");
        fixture.send(mainPos, R"({"cmd":"get_client_list"})"
                              "^EOM^");
        QVERIFY(fixture.writtenTo(mainPos).ends_with(
            R"("clients":[{"product_code":"order_tab","device_id":"T1"},{"product_code":"main_pos","device_id":"M1"}]}^EOM^)"));
    }

    void businessStatusFromTheMainPos_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("salesDate");
        QTest::newRow("upper-cased") << R"("business_status":"open","sales_date":"2024-03-05")"
                                     << "OPEN"
                                     << "2024-03-05";
        QTest::newRow("no status is CLOSE") << R"("sales_date":"x")"
                                            << "CLOSE"
                                            << "x";
        QTest::newRow("no sales date is empty") << R"("business_status":"Break")"
                                                << "BREAK"
                                                << "";
        QTest::newRow("not validated") << R"("business_status":"오픈 1a")"
                                       << "오픈 1A"
                                       << "";
    }

    void businessStatusFromTheMainPos() {
        QFETCH(QString, request);
        QFETCH(QString, status);
        QFETCH(QString, salesDate);
        RelayFixture fixture;
        const ConnectionId mainPos = fixture.registered("main_pos", "M1");
        fixture.send(mainPos, R"({"cmd":"change_business_status","from_product_code":"main_pos",)" +
                                  request.toStdString() + "}^EOM^");
        QCOMPARE(QString::fromStdString(fixture.relay.businessStatus()), status);
        QCOMPARE(QString::fromStdString(fixture.relay.salesDate()), salesDate);
        QCOMPARE(fixture.actions.stateChanges, 1);
    }

    void changeFromAnotherSenderIsBroadcastUnchanged() {
        RelayFixture fixture;
        const ConnectionId mainPos = fixture.registered("main_pos", "M1");
        fixture.send(
            mainPos,
            R"({"cmd":"change_business_status","from_product_code":"main_pos","business_status":"open","sales_date":"d"})"
            "^EOM^");
        QCOMPARE(fixture.writtenTo(mainPos).find("ack_get_business_status"),
                 std::string::npos);  // skips main POS
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        const ConnectionId display = fixture.registered("order_number_display", "S1");
        fixture.send(
            tablet,
            R"({"cmd":"change_business_status","message_id":"c9","from_product_code":"order_tab","from_device_id":"T1","business_status":"close"})"
            "^EOM^");

        QCOMPARE(fixture.relay.businessStatus(), std::string("OPEN"));
        const auto& writes = fixture.actions.writes;
        QCOMPARE(writes.size(), std::size_t{3});
        QCOMPARE(writes[0].first, tablet);
        QCOMPARE(
            writes[0].second,
            R"({"cmd":"ack_get_business_status","message_id":"c9",)" + kEnvelopeTail +
                R"("to_product_code":"order_tab","to_device_id":"T1","status":200,"business_status":"OPEN","sales_date":"d"}^EOM^)");
        QCOMPARE(writes[1].first, display);
        QVERIFY(
            writes[1].second.find(
                R"("to_product_code":"order_number_display","to_device_id":"S1","status":200)") !=
            std::string::npos);
        QCOMPARE(writes[2].first, tablet);
        QVERIFY(writes[2].second.starts_with(
            R"({"cmd":"ack_change_business_status","message_id":"c9")"));
    }

    void mainPosGoneIsAnnouncedEvenWithAnotherMainPosLeft() {
        RelayFixture fixture;
        const ConnectionId first = fixture.registered("main_pos", "M1");
        fixture.registered("main_pos", "M2");
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        fixture.registered("mini_pos", "N1");
        fixture.relay.connectionEnded(first);

        QCOMPARE(fixture.receivers(), QStringList({"T1", "N1"}));
        QVERIFY(QRegularExpression(
                    R"(^\{"cmd":"ack_get_main_pos","message_id":"[A-Za-z0-9_-]{16}",)" +
                    QRegularExpression::escape(QString::fromStdString(kEnvelopeTail)) +
                    R"("to_product_code":"order_tab","to_device_id":"T1","status":300\}\^EOM\^$)")
                    .match(QString::fromStdString(fixture.writtenTo(tablet)))
                    .hasMatch());
        QCOMPARE(fixture.relay.businessStatus(), std::string("OPEN"));
    }

    void miniPosCausesNoAnnouncement() {
        RelayFixture fixture;
        fixture.registered("order_tab", "T1");
        const ConnectionId mini = fixture.registered("mini_pos", "N1");
        QCOMPARE(fixture.relay.businessStatus(), std::string("CLOSE"));
        fixture.relay.connectionEnded(mini);
        QVERIFY(fixture.actions.writes.empty());
    }
};

QTEST_APPLESS_MAIN(ServerRequestsTest)
#include "tst_server_requests.moc"
