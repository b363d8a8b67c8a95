// What one peer address may make the relay hold and write: budgets shared out by address, the
// bounds on connections that do not register with the store's list on, and the lines a peer's
// bad input or churn causes.
#include <QtTest>

#include "server/relay_fixture.h"

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

KnownDevices approvedMainPos() {
    KnownDevices devices;
    devices.add(KnownDevice{"main_pos", "POS-1", {}, {}});
    return devices;
}

std::string clientListRequest(std::size_t padding) {
    return R"({"cmd":"get_client_list","from_product_code":"main_pos","p":")" +
           std::string(padding, 'p') + "\"}";
}

}  // namespace

class PeerBoundsTest : public QObject {
    Q_OBJECT

  private slots:
    // Many strangers on one address each hold an incomplete message just under the budget; the
    // main POS's larger message then takes it over. The cut falls on the stranger's address.
    void theIncompleteBudgetCutsTheAddressThatHoldsTheMost() {
        RelayLimits limits;
        limits.incompleteBudget = 10'000;
        RelayFixture fixture(limits);
        const ConnectionId mainPos = fixture.registered("main_pos", "POS-1", "10.0.0.1");
        std::vector<ConnectionId> strangers;
        for (int i = 0; i < 10; ++i) {
            strangers.push_back(fixture.open("10.0.0.66"));
            fixture.send(strangers.back(), "{\"p\":\"" + std::string(990, 's'));
        }
        fixture.actions.clear();
        const std::string request = clientListRequest(1'200);
        fixture.send(mainPos, request.substr(0, 900));
        fixture.send(mainPos, request.substr(900) + "^EOM^");

        QCOMPARE(fixture.actions.destroyed.size(), std::size_t{1});
        QVERIFY(std::find(strangers.begin(), strangers.end(), fixture.actions.destroyed[0]) !=
                strangers.end());
        QVERIFY(fixture.writtenTo(mainPos).find("ack_get_client_list") != std::string::npos);
        QVERIFY(fixture.actions.lines.filter("미완성 메시지 총량 초과")
                    .first()
                    .contains("이 주소 9960 바이트, 이 연결 996 바이트"));
    }

    void connectionsThatDoNotRegisterAreBoundedWithTheListOn() {
        RelayLimits limits;
        limits.unregisteredIncompleteMessage = 1'000;
        RelayFixture fixture(limits);
        // Store addresses at their longest, as the lines and the count per address keep them.
        fixture.relay.admitKnownDevicesOnly(approvedMainPos());
        const auto openedAt = RelayServer::Clock::now();
        std::vector<ConnectionId> strangers;
        for (int i = 0; i < 8; ++i) strangers.push_back(fixture.open("192.168.100.200"));
        QVERIFY(fixture.actions.destroyed.empty());

        // A ninth from the same address is closed as it is accepted; other addresses are not.
        const ConnectionId ninth = fixture.open("192.168.100.200");
        QCOMPARE(fixture.actions.destroyed, std::vector<ConnectionId>{ninth});
        QCOMPARE(fixture.actions.lines.last(),
                 "같은 주소에서 등록하지 않은 연결이 너무 많아 닫음 (8개): 192.168.100.200:" +
                     QString::number(50000 + ninth));
        const ConnectionId elsewhere = fixture.open("192.168.100.201");
        // One that registers no longer counts, so another may come.
        fixture.send(strangers[0], RelayFixture::registration("main_pos", "POS-1"));
        const ConnectionId tenth = fixture.open("192.168.100.200");
        QCOMPARE(fixture.actions.destroyed.size(), std::size_t{1});

        // An unregistered connection holds a small incomplete message at most; a registered one
        // the usual amount.
        fixture.send(strangers[1], "{\"p\":\"" + std::string(995, 'x'));
        QCOMPARE(fixture.actions.destroyed.back(), strangers[1]);
        QVERIFY(fixture.actions.lines.last().startsWith("메시지가 너무 큼 (1001 바이트"));
        fixture.send(strangers[0], "{\"p\":\"" + std::string(995, 'x'));
        QCOMPARE(fixture.actions.destroyed.back(), strangers[1]);

        // Those that have not registered by the deadline are closed; the registered one stays.
        fixture.actions.clear();
        fixture.relay.tick(openedAt + limits.registrationDeadline - 100ms);
        QVERIFY(fixture.actions.destroyed.empty());
        fixture.relay.tick(RelayServer::Clock::now() + limits.registrationDeadline);
        std::vector<ConnectionId> expected(strangers.begin() + 2, strangers.end());
        expected.push_back(elsewhere);
        expected.push_back(tenth);
        std::vector<ConnectionId> closed = fixture.actions.destroyed;
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, expected);
        QVERIFY(fixture.actions.lines.last().startsWith("등록하지 않은 연결을 닫음 ("));
        QVERIFY(fixture.clients.find(strangers[0]) != nullptr);
    }

    void withTheListOffConnectionsThatDoNotRegisterStay() {
        RelayLimits limits;
        limits.unregisteredIncompleteMessage = 1'000;
        RelayFixture fixture(limits);
        std::vector<ConnectionId> connections;
        for (int i = 0; i < 20; ++i) connections.push_back(fixture.open("10.0.0.66"));
        fixture.send(connections[0], "{\"p\":\"" + std::string(5'000, 'x'));
        fixture.relay.tick(RelayServer::Clock::now() + 1min);
        QVERIFY(fixture.actions.destroyed.empty());
        fixture.send(connections[0], "\"}^EOM^");
        QVERIFY(fixture.actions.destroyed.empty());
    }

    void peerLinesAreLimitedPerAddressAndInAll() {
        PeerLineLimit limit(20, 40);
        const PeerLineLimit::Clock::time_point start{};
        const auto admitted = [&](std::string_view address, int lines) {
            int written = 0;
            for (int i = 0; i < lines; ++i) written += limit.admit(address, start + 1s) ? 1 : 0;
            return written;
        };
        QCOMPARE(admitted("10.0.0.1", 25), 20);
        QCOMPARE(admitted("10.0.0.2", 30), 20);
        QCOMPARE(admitted("10.0.0.3", 5), 0);  // every address together has had its share
        // The window runs from the first line on.
        QVERIFY(limit.endWindowIfDue(start + 60s).empty());
        std::vector<std::string> summaries = limit.endWindowIfDue(start + 61s);
        std::sort(summaries.begin(), summaries.end());
        QCOMPARE(summaries, (std::vector<std::string>{"(같은 주소의 줄 10개 생략): 10.0.0.2",
                                                      "(같은 주소의 줄 5개 생략): 10.0.0.1",
                                                      "(같은 주소의 줄 5개 생략): 10.0.0.3"}));
        // A new window starts with the next line.
        QCOMPARE(admitted("10.0.0.1", 1), 1);
        QVERIFY(limit.endWindowIfDue(start + 120s).empty());

        // However many addresses had lines left out, their summaries are few.
        for (int i = 0; i < 100; ++i) admitted("10.1.0." + std::to_string(i), 1);
        summaries = limit.endWindowIfDue(start + 200s);
        QCOMPARE(summaries.size(), PeerLineLimit::kSummariesPerWindow + 1);
        QCOMPARE(summaries.back(), std::string("(그 밖의 주소 50곳의 줄 50개 생략)"));
    }

    // Bad pieces write their lines up to the address's share; the window's end tells the rest.
    // Lines of well-formed traffic are one per message.
    void badPiecesWriteLimitedLinesAndRequestsTheirOwn() {
        RelayFixture fixture;
        const ConnectionId sender = fixture.open("10.0.0.9");
        std::string pieces;
        for (int i = 0; i < 1'000; ++i) pieces += "x^EOM^";
        fixture.send(sender, pieces);
        QCOMPARE(fixture.actions.lines.filter("JSON 파싱 오류").size(),
                 qsizetype(RelayLimits{}.peerLinesPerAddress - 1));  // after "새 연결"
        std::string requests;
        for (int i = 0; i < 100; ++i)
            requests += R"({"cmd":"get_business_status"})"
                        "^EOM^";
        fixture.send(sender, requests);
        QCOMPARE(fixture.actions.lines.filter("영업상태 요청 - get_business_status").size(), 100);
        fixture.actions.clear();
        fixture.relay.tick(RelayServer::Clock::now() + PeerLineLimit::kWindow);
        QCOMPARE(fixture.actions.lines, QStringList{"(같은 주소의 줄 981개 생략): 10.0.0.9"});
    }
};

QTEST_GUILESS_MAIN(PeerBoundsTest)
#include "tst_peer_bounds.moc"
