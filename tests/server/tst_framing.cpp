#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

const std::string kGetMainPos = R"({"cmd":"get_main_pos","message_id":"q1"})";
const std::string kNotFoundReply =
    R"({"cmd":"ack_get_main_pos","message_id":"q1","from_product_code":"order_server","from_floor_id":"","from_table_id":"","to_product_code":null,"to_device_id":null,"message":"메인포스(또는 미니포스)를 찾을 수 없습니다.","status":300}^EOM^)";

// A stream that exercises every kind of piece: registrations, relays, requests, garbage,
// blanks, wrong types, invalid UTF-8 and a string holding the terminator.
std::string mixedStream() {
    return RelayFixture::registration("order_tab", "T1") + " \r\n" + kGetMainPos + "^EOM^" +
           "not json^EOM^" + "  \t^EOM^" + "\xC2\xA0\xEF\xBB\xBF^EOM^" + "[1,2]^EOM^" +
           R"({"cmd":3}^EOM^)" + "{\"cmd\":\"get_main_pos\",\"x\":\"\xFF\"}^EOM^" +
           R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"order_number_tab","order":"한글"}^EOM^)" +
           R"({"cmd":"get_client_list","message_id":"a^EOM^b"}^EOM^)" +
           RelayFixture::registration("order_number_tab", "D1") +
           R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"order_number_tab"}^EOM^)";
}

struct Outcome {
    std::vector<std::pair<ConnectionId, std::string>> writes;
    QStringList lines;
};

Outcome feedInChunks(const std::string& stream, const std::vector<std::size_t>& cuts) {
    RelayFixture fixture;
    const ConnectionId connection = fixture.open();
    fixture.actions.clear();
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        fixture.send(connection, std::string_view(stream).substr(from, cut - from));
        from = cut;
    }
    fixture.send(connection, std::string_view(stream).substr(from));
    return {fixture.actions.writes, fixture.actions.lines};
}

}  // namespace

class FramingTest : public QObject {
    Q_OBJECT

  private slots:
    void sameOutcomeWhereverTheStreamIsCut() {
        const std::string stream = mixedStream();
        const Outcome whole = feedInChunks(stream, {});
        QVERIFY(whole.writes.size() >= 4);
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            const Outcome split = feedInChunks(stream, {cut});
            QVERIFY2(split.writes == whole.writes, qPrintable(QString("cut at %1").arg(cut)));
            QVERIFY2(split.lines == whole.lines, qPrintable(QString("cut at %1").arg(cut)));
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < stream.size(); ++cut) everyByte.push_back(cut);
        const Outcome byteByByte = feedInChunks(stream, everyByte);
        QVERIFY(byteByByte.writes == whole.writes);
        QVERIFY(byteByByte.lines == whole.lines);
    }

    void eachPieceIsHandledOnItsOwn() {
        const Outcome outcome = feedInChunks(mixedStream(), {});
        // Every failing piece writes its line and the later messages are still handled.
        const QStringList expected{">>> get_main_pos 수신",
                                   "JSON 파싱 오류: ",
                                   "처리되지 않은 오류: 메시지가 JSON 객체가 아님",
                                   "처리되지 않은 오류: \"cmd\" 값의 형식이 잘못됨",
                                   "onError 연결 해제",
                                   "JSON 파싱 오류: ",
                                   "JSON 파싱 오류: "};
        QCOMPARE(outcome.lines.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY(outcome.lines[i].startsWith(expected[i]));
        // The order-number tablet registered late in the stream receives the last order only.
        QCOMPARE(outcome.writes.back().first, ConnectionId{1});
        QVERIFY(outcome.writes.back().second.starts_with(R"({"cmd":"place_order")"));
    }

    void completeMessagesAreHandledAsSoonAsTheirTerminatorArrives() {
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.send(connection, kGetMainPos + "^EOM^" + "{\"cmd\":\"get_ma");
        QCOMPARE(fixture.writtenTo(connection), kNotFoundReply);
        fixture.actions.clear();
        fixture.send(connection, "in_pos\",\"message_id\":\"q1\"}^EO");
        QVERIFY(fixture.actions.writes.empty());
        fixture.send(connection, "M^");
        QCOMPARE(fixture.writtenTo(connection), kNotFoundReply);
    }

    void oneRedrawPerReceivedChunk() {
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.actions.clear();
        fixture.send(connection, kGetMainPos + "^EOM^" + kGetMainPos + "^EOM^");
        QCOMPARE(fixture.actions.writes.size(), std::size_t{2});
        QCOMPARE(fixture.actions.stateChanges, 1);
        fixture.send(connection, "^EOM^");
        QCOMPARE(fixture.actions.stateChanges, 2);
        QCOMPARE(fixture.actions.lines.size(), 2);
    }

    void envelopeTypes_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("handled");
        QTest::newRow("status integer") << R"({"cmd":"get_main_pos","status":200})" << true;
        QTest::newRow("status null") << R"({"cmd":"get_main_pos","status":null})" << true;
        QTest::newRow("status negative") << R"({"cmd":"get_main_pos","status":-1})" << true;
        QTest::newRow("status string") << R"({"cmd":"get_main_pos","status":"200"})" << false;
        QTest::newRow("status fraction") << R"({"cmd":"get_main_pos","status":200.0})" << false;
        QTest::newRow("status exponent") << R"({"cmd":"get_main_pos","status":2e2})" << false;
        QTest::newRow("cmd number") << R"({"cmd":1})" << false;
        QTest::newRow("floor id number") << R"({"cmd":"get_main_pos","from_floor_id":1})" << false;
        QTest::newRow("table id object") << R"({"cmd":"get_main_pos","from_table_id":{}})" << false;
        QTest::newRow("message_dt bool") << R"({"cmd":"get_main_pos","message_dt":true})" << false;
        QTest::newRow("null keys are absent")
            << R"({"cmd":"get_main_pos","from_floor_id":null,"to_device_id":null})" << true;
        QTest::newRow("payload of any type")
            << R"({"cmd":"get_main_pos","message":[1],"order":7})" << true;
        QTest::newRow("integer beyond 64 bits in the payload")
            << R"({"cmd":"get_main_pos","order":{"n":123456789012345678901234567890,"m":-9223372036854775809}})"
            << true;
        QTest::newRow("status beyond 64 bits is still an integer")
            << R"({"cmd":"get_main_pos","status":18446744073709551616})" << true;
        QTest::newRow("exponent beyond a double in the payload")
            << R"({"cmd":"get_main_pos","order":[1e400,-2E+999]})" << true;
        QTest::newRow("status beyond a double is no integer")
            << R"({"cmd":"get_main_pos","status":1e400})" << false;
        QTest::newRow("big number inside a string stays text")
            << R"({"cmd":"get_main_pos","x":"99999999999999999999999"})" << true;
        QTest::newRow("malformed number") << R"({"cmd":"get_main_pos","order":0123})" << false;
        QTest::newRow("last duplicate key counts") << R"({"cmd":5,"cmd":"get_main_pos"})" << true;
        QTest::newRow("deeply nested payload")
            << QString(R"({"cmd":"get_main_pos","order":)") + QString(100000, '[') +
                   QString(100000, ']') + "}"
            << false;
    }

    void envelopeTypes() {
        QFETCH(QString, message);
        QFETCH(bool, handled);
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.actions.clear();
        // A valid request follows in the same chunk: it is answered whatever the first did.
        fixture.send(connection, message.toStdString() + "^EOM^" + kGetMainPos + "^EOM^");
        QCOMPARE(fixture.actions.writes.size(), std::size_t(handled ? 2 : 1));
        QCOMPARE(fixture.actions.lines.size(), 2);
        QCOMPARE(fixture.actions.destroyed.size(), std::size_t{0});
    }

    // Each envelope key is told by its name; keys that only resemble one are payload. With
    // several keys of the wrong type, the line names the first in envelope order.
    void wrongTypeNamesTheKey_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("named");
        for (const char* key : {"from_product_code", "from_device_id", "from_floor_id",
                                "from_table_id", "to_product_code", "to_device_id", "message_id",
                                "message_dt", "business_status", "sales_date", "status"})
            QTest::newRow(key) << QString(R"("%1":"x","%1":[1])").arg(key) << QString(key);
        for (const char* lookalike :
             {"cmx", "statux", "sales_datx", "message_xd", "message_xt", "to_device_ix",
              "from_floor_ix", "from_table_ix", "from_device_ix", "to_product_codx",
              "business_statux", "from_product_codx", "from_floor_idd", "Message_id"})
            QTest::newRow(lookalike) << QString(R"("%1":1)").arg(lookalike) << QString();
        QTest::newRow("first in envelope order")
            << R"("status":"1","sales_date":1,"from_device_id":1,"message_id":1)"
            << "from_device_id";
        QTest::newRow("the last value of a key counts")
            << R"("sales_date":1,"sales_date":"d","status":"1")"
            << "status";
    }

    void wrongTypeNamesTheKey() {
        QFETCH(QString, fields);
        QFETCH(QString, named);
        RelayFixture fixture;
        const ConnectionId connection = fixture.open();
        fixture.actions.clear();
        fixture.send(connection, R"({"cmd":"get_main_pos",)" + fields.toStdString() + "}^EOM^");
        const QStringList expected =
            named.isEmpty()
                ? QStringList{">>> get_main_pos 수신"}
                : QStringList{"처리되지 않은 오류: \"" + named + "\" 값의 형식이 잘못됨"};
        QCOMPARE(fixture.actions.lines, expected);
    }

    void connectionsAreFramedApart() {
        RelayFixture fixture;
        const ConnectionId first = fixture.open();
        const ConnectionId second = fixture.open();
        fixture.send(first, "{\"cmd\":\"get_ma");
        fixture.send(second, "{\"cmd\":\"get_main");
        fixture.send(first, "in_pos\",\"message_id\":\"q1\"}^EOM^");
        fixture.send(second, "_pos\",\"message_id\":\"q1\"}^EOM^");
        QCOMPARE(fixture.writtenTo(first), kNotFoundReply);
        QCOMPARE(fixture.writtenTo(second), kNotFoundReply);
    }

    void invalidUtf8KeepsTheTerminalRegistered() {
        RelayFixture fixture;
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        fixture.send(tablet, "{\"cmd\":\"\xC3\x28\"}^EOM^");
        QCOMPARE(fixture.actions.lines, QStringList{"onError 연결 해제"});
        QCOMPARE(fixture.actions.stateChanges, 1);
        QVERIFY(fixture.clients.find(tablet) != nullptr);
        QVERIFY(fixture.actions.closed.empty() && fixture.actions.destroyed.empty());
    }

    void largeMessagesPassAndEndlessOnesAreCutOff() {
        RelayFixture fixture;
        fixture.registered("main_pos", "M1");
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        const std::string large =
            std::string(
                R"({"cmd":"place_order","from_product_code":"order_tab","to_product_code":"main_pos","order":)") +
            '"' + std::string(8 << 20, 'x') + "\"}";
        for (std::size_t at = 0; at < large.size(); at += 65536)
            fixture.send(tablet, large.substr(at, 65536));
        fixture.send(tablet, "^EOM^");
        QCOMPARE(fixture.actions.writes.size(), std::size_t{1});
        QCOMPARE(fixture.actions.writes[0].second.size(), large.size() + 5);

        const std::string endless(1 << 20, ' ');
        for (int i = 0; i <= 32; ++i) fixture.send(tablet, endless);
        QCOMPARE(fixture.actions.destroyed, std::vector<ConnectionId>{tablet});
        QVERIFY(fixture.actions.lines.last().contains("연결 종료"));
    }
};

QTEST_APPLESS_MAIN(FramingTest)
#include "tst_framing.moc"
