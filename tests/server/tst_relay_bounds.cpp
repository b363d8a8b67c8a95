#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;

namespace {

std::string getMainPos(int number) {
    return "{\"cmd\":\"get_main_pos\",\"message_id\":\"q" + std::to_string(number) + "\"}^EOM^";
}

// The message ids of the get_main_pos replies written to one connection, in order.
QStringList replyIds(const RelayFixture& fixture, ConnectionId connection) {
    QStringList ids;
    for (const auto& [to, bytes] : fixture.actions.writes) {
        if (to != connection) continue;
        const auto at = bytes.find("\"message_id\":\"q");
        if (at == std::string::npos) continue;
        const auto end = bytes.find('\"', at + 15);
        ids << QString::fromStdString(bytes.substr(at + 15, end - at - 15));
    }
    return ids;
}

}  // namespace

// What keeps one terminal from bloating or stalling the relay: shared frames, limits on kept
// texts, budgets and time-outs for incomplete messages, and input handled in slices.
class RelayBoundsTest : public QObject {
    Q_OBJECT

  private slots:
    void aLargeFrameIsStoredOnceForAllItsReceivers() {
        RelayFixture fixture;
        for (int i = 0; i < 5; ++i) fixture.registered("order_tab", "T" + std::to_string(i));
        const ConnectionId sender = fixture.open();
        fixture.actions.clear();
        const std::string large =
            "{\"cmd\":\"get_status\",\"to_product_code\":\"order_tab\",\"p\":\"" +
            std::string(RelayServer::kShareFramesFrom, 'x') + "\"}^EOM^";
        const std::string small =
            "{\"cmd\":\"get_status\",\"to_product_code\":\"order_tab\"}"
            "^EOM^";
        fixture.send(sender, large + small);
        QCOMPARE(fixture.actions.writes.size(), std::size_t{10});
        QCOMPARE(fixture.actions.shared.size(), std::size_t{1});
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(fixture.actions.writes[i].second, large);
            QCOMPARE(fixture.actions.writes[5 + i].second, small);
        }
        // The quoted frame is cut, and says how large it was.
        const QString line = fixture.actions.lines.first();
        QVERIFY(line.size() < 300);
        QVERIFY(line.endsWith(QString("(%1 바이트)").arg(large.size())));
    }

    void textsBeyondTheLimitAreDroppedAsBadPieces_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        const QString kLong(1025, 'x');
        QTest::newRow("device id") << QString(
                                          "{\"cmd\":\"register_client\",\"from_product_code\":"
                                          "\"order_tab\",\"from_device_id\":\"%1\"}")
                                          .arg(kLong)
                                   << "from_device_id";
        QTest::newRow("sales date of a main POS registration")
            << QString(
                   "{\"cmd\":\"register_client\",\"from_product_code\":\"main_pos\","
                   "\"from_device_id\":\"M\",\"sales_date\":\"%1\"}")
                   .arg(kLong)
            << "sales_date";
        QTest::newRow("business status")
            << QString(
                   "{\"cmd\":\"change_business_status\",\"from_product_code\":\"main_pos\","
                   "\"business_status\":\"%1\"}")
                   .arg(kLong)
            << "business_status";
        QTest::newRow("sales date of a change")
            << QString(
                   "{\"cmd\":\"change_business_status\",\"from_product_code\":\"main_pos\","
                   "\"business_status\":\"open\",\"sales_date\":\"%1\"}")
                   .arg(kLong)
            << "sales_date";
    }

    void textsBeyondTheLimitAreDroppedAsBadPieces() {
        QFETCH(QString, message);
        QFETCH(QString, key);
        RelayFixture fixture;
        const ConnectionId tablet = fixture.registered("order_tab", "T1");
        const ConnectionId terminal = fixture.open();
        fixture.actions.clear();
        fixture.send(terminal, message.toStdString() + "^EOM^" + getMainPos(1));
        // Nothing kept, nobody told, and the next message of the same read is answered.
        QCOMPARE(fixture.clients.size(), std::size_t{1});
        QCOMPARE(fixture.relay.businessStatus(), std::string("CLOSE"));
        QCOMPARE(fixture.relay.salesDate(), std::string());
        QVERIFY(fixture.writtenTo(tablet).empty());
        QCOMPARE(replyIds(fixture, terminal), QStringList{"1"});
        QCOMPARE(fixture.actions.lines.first(),
                 QString("처리되지 않은 오류: \"%1\" 값이 너무 김 (1025 바이트, 한도 1024 바이트)")
                     .arg(key));
        // At the limit the text is kept.
        fixture.send(
            terminal,
            message.replace(QString(1025, 'x'), QString(1024, 'y')).toStdString() + "^EOM^");
        QVERIFY(fixture.clients.size() == 2 || fixture.relay.businessStatus() != "CLOSE");
    }

    void theLargestIncompleteMessageIsCutWhenTheBudgetIsExceeded() {
        RelayLimits limits;
        limits.incompleteBudget = 1000;
        RelayFixture fixture(limits);
        const ConnectionId small = fixture.open();
        const ConnectionId large = fixture.registered("order_tab", "T1");
        const ConnectionId medium = fixture.open();
        fixture.send(small,
                     std::string("{\"cmd\":\"get_main_pos\",\"p\":\"") + std::string(200, 'a'));
        fixture.send(large, std::string("{\"p\":\"") + std::string(500, 'b'));
        fixture.send(medium, std::string("{\"p\":\"") + std::string(250, 'c'));
        QVERIFY(fixture.actions.destroyed.empty());
        QCOMPARE(fixture.relay.incompleteBytes(), std::size_t{989});
        // The next bytes tip the sum over: the largest holder goes, not the one that sent them.
        fixture.send(small, std::string(50, 'a'));
        QCOMPARE(fixture.actions.destroyed, std::vector<ConnectionId>{large});
        QCOMPARE(fixture.relay.incompleteBytes(), std::size_t{533});
        QVERIFY(
            fixture.actions.lines.last().startsWith("미완성 메시지 총량 초과 (전체 1039 바이트"));
        QVERIFY(fixture.actions.lines.last().endsWith(
            QString(" - 연결 종료: 127.0.0.1:%1 (order_tab T1)").arg(50000 + large)));
        // The others' messages are still whole.
        fixture.send(small, "\"}^EOM^");
        QCOMPARE(replyIds(fixture, small).size(), 0);  // no message_id: answered all the same
        QVERIFY(fixture.writtenTo(small).find("ack_get_main_pos") != std::string::npos);
        fixture.relay.connectionEnded(large);
        fixture.relay.connectionEnded(medium);
        QCOMPARE(fixture.relay.incompleteBytes(), std::size_t{0});
    }

    void anIncompleteMessageThatStallsIsDropped() {
        RelayLimits limits;
        limits.incompleteStallTimeout = std::chrono::seconds(300);
        RelayFixture fixture(limits);
        const ConnectionId stalled = fixture.open();
        const ConnectionId idle = fixture.open();
        const ConnectionId recent = fixture.open();
        fixture.send(stalled, "{\"cmd\":\"get_ma");
        const auto stalledSince = RelayServer::Clock::now();
        fixture.send(idle, getMainPos(1));
        QTest::qSleep(2);
        fixture.send(recent, "{\"cmd\"");
        fixture.relay.tick(stalledSince + std::chrono::seconds(299));
        QVERIFY(fixture.actions.destroyed.empty());
        // Past the time-out for the stalled message only; a connection without one never stalls.
        fixture.relay.tick(stalledSince + std::chrono::seconds(300) +
                                          std::chrono::milliseconds(1));
        QCOMPARE(fixture.actions.destroyed, std::vector<ConnectionId>{stalled});
        QVERIFY(fixture.actions.lines.last().startsWith("미완성 메시지가 "));
        QVERIFY(fixture.actions.lines.last().contains("초 동안 멈춤 (14 바이트) - 연결 종료: "));
    }

    void aBurstIsHandledInSlicesInItsOwnOrder() {
        RelayLimits limits;
        limits.workPerSlice = 10;
        RelayFixture fixture(limits);
        const ConnectionId burst = fixture.open();
        const ConnectionId other = fixture.open();
        std::string many;
        for (int i = 0; i < 25; ++i) many += getMainPos(i);
        fixture.relay.bytesReceived(burst, many);
        // One message and its reply make two units of work.
        QCOMPARE(replyIds(fixture, burst).size(), 5);
        QVERIFY(fixture.relay.hasUnhandledMessages(burst));
        // Bytes that arrive meanwhile wait behind the earlier messages.
        fixture.relay.bytesReceived(burst, getMainPos(25));
        QCOMPARE(replyIds(fixture, burst).size(), 5);
        // Another connection is served between the slices.
        fixture.relay.bytesReceived(other, getMainPos(99));
        QCOMPARE(replyIds(fixture, other), QStringList{"99"});
        while (fixture.relay.hasUnhandledMessages(burst)) fixture.relay.handleMoreMessages(burst);
        QStringList expected;
        for (int i = 0; i <= 25; ++i) expected << QString::number(i);
        QCOMPARE(replyIds(fixture, burst), expected);
    }

    void aSliceIsBoundedByTheOutputItMakes() {
        RelayLimits limits;
        limits.outputPerSlice = 1000;
        RelayFixture fixture(limits);
        for (int i = 0; i < 10; ++i) fixture.registered("order_tab", "T" + std::to_string(i));
        const ConnectionId requester = fixture.open();
        std::string requests;
        for (int i = 0; i < 20; ++i) requests += "{\"cmd\":\"get_client_list\"}^EOM^";
        fixture.relay.bytesReceived(requester, requests);
        const std::size_t replySize = fixture.actions.writes.front().second.size();
        QVERIFY(replySize > 200 && replySize < 1000);
        QCOMPARE(fixture.actions.writes.size(), (1000 + replySize - 1) / replySize);
        // Only the last message's bytes are counted as incomplete: none here.
        QVERIFY(fixture.relay.hasUnhandledMessages(requester));
        QCOMPARE(fixture.relay.incompleteBytes(), std::size_t{0});
        fixture.relay.bytesReceived(requester, "{\"cmd\":\"get_cl");
        QCOMPARE(fixture.relay.incompleteBytes(), std::size_t{14});
        while (fixture.relay.hasUnhandledMessages(requester))
            fixture.relay.handleMoreMessages(requester);
        QCOMPARE(fixture.actions.writes.size(), std::size_t{20});
    }

    void nothingOfAConnectionIsHandledOnceItIsCut() {
        RelayFixture fixture;
        const ConnectionId burst = fixture.open();
        fixture.actions.afterWrite = [&](ConnectionId to) {
            if (fixture.actions.writes.size() == 3) fixture.relay.stopHandling(to);
        };
        std::string many;
        for (int i = 0; i < 10; ++i) many += getMainPos(i);
        fixture.relay.bytesReceived(burst, many);
        QCOMPARE(replyIds(fixture, burst), (QStringList{"0", "1", "2"}));
        QVERIFY(!fixture.relay.hasUnhandledMessages(burst));
        fixture.relay.bytesReceived(burst, getMainPos(10));
        QCOMPARE(fixture.actions.writes.size(), std::size_t{3});
    }

    void aClosedConnectionLeavesNoSliceWaiting() {
        RelayLimits limits;
        limits.workPerSlice = 4;
        RelayFixture fixture(limits);
        const ConnectionId flood = fixture.registered("order_tab", "T1");
        std::string many;
        for (int i = 0; i < 20; ++i) many += getMainPos(i);
        fixture.relay.bytesReceived(flood, many);
        QVERIFY(fixture.relay.hasUnhandledMessages(flood));
        // The console's pause closes the registered connections.
        fixture.relay.serverStopped();
        QVERIFY(!fixture.relay.hasUnhandledMessages(flood));
        QCOMPARE(fixture.actions.closed, std::vector<ConnectionId>{flood});
        fixture.relay.handleMoreMessages(flood);
        QCOMPARE(replyIds(fixture, flood).size(), 2);
    }

    void mainPosAnnouncementsCountAsWorkOfTheirSlice() {
        RelayLimits limits;
        limits.workPerSlice = 60;
        RelayFixture fixture(limits);
        for (int i = 0; i < 60; ++i) fixture.registered("order_tab", "T" + std::to_string(i));
        const ConnectionId storm = fixture.open();
        std::string registrations;
        for (int i = 0; i < 3; ++i)
            registrations += RelayFixture::registration("main_pos", "M" + std::to_string(i));
        fixture.relay.bytesReceived(storm, registrations);
        // One registration and its 60 announcements fill a slice of 60.
        QCOMPARE(fixture.actions.writes.size(), std::size_t{61});
        while (fixture.relay.hasUnhandledMessages(storm)) fixture.relay.handleMoreMessages(storm);
        QCOMPARE(fixture.actions.writes.size(), std::size_t{3 * 61});
    }
};

QTEST_APPLESS_MAIN(RelayBoundsTest)
#include "tst_relay_bounds.moc"
