#include <QtTest>
#include <functional>

#include "server/relay_fixture.h"
#include "support/recording_event_sink.h"

using namespace orvo;
using namespace orvo::test;

namespace {

using Happening = std::function<void(RelayFixture&)>;

constexpr std::size_t kMaxIncomplete = 100;

RelayLimits lowered() {
    RelayLimits limits;
    limits.maxIncompleteMessage = kMaxIncomplete;
    return limits;
}

// An incomplete message one byte over the bound, 101 bytes.
std::string tooLarge() {
    return std::string(kMaxIncomplete + 1, 'x');
}

}  // namespace

Q_DECLARE_METATYPE(Happening)

// Which happening in the relay core gives which technician's event: its id, level, line and
// fields. Connection n comes from port 50000 + n; RelayFixture::registered() forgets the actions
// before, so what a row checks comes last.
class TechnicianEventsTest : public QObject {
    Q_OBJECT

  private slots:
    void eventsOfTheRelay_data() {
        QTest::addColumn<Happening>("happening");
        QTest::addColumn<QStringList>("events");
        const QString cutOff =
            "8 warning | 메시지가 너무 큼 (101 바이트, 종료 표시 없음) - 연결 종료: %1 | "
            "TERMINAL_ADDRESS=10.0.0.5%2 | REASON=메시지가 너무 큼 (101 바이트, 종료 표시 없음)";

        QTest::newRow("a registered terminal cut off")
            << Happening([](RelayFixture& relay) {
                   const ConnectionId tablet = relay.registered("order_tab", "T1", "10.0.0.5");
                   relay.send(tablet, tooLarge());
               })
            << QStringList{cutOff.arg("10.0.0.5:50001 (order_tab T1)",
                                      " | PRODUCT_CODE=order_tab | DEVICE_ID=T1")};
        QTest::newRow("a terminal cut off before it registered")
            << Happening(
                   [](RelayFixture& relay) { relay.send(relay.open("10.0.0.5"), tooLarge()); })
            << QStringList{cutOff.arg("10.0.0.5:50001", "")};

        const QString gone =
            "4 warning | 마지막 메인포스 연결 끊김 (메인포스 없이 남은 단말 1개): "
            "10.0.0.7:50001 (main_pos M1) | TERMINAL_ADDRESS=10.0.0.7 | "
            "PRODUCT_CODE=main_pos | DEVICE_ID=M1";
        QTest::newRow("the last main POS leaves a tablet behind")
            << Happening([](RelayFixture& relay) {
                   const ConnectionId mainPos = relay.registered("main_pos", "M1", "10.0.0.7");
                   relay.registered("order_tab", "T1", "10.0.0.5");
                   relay.relay.connectionEnded(mainPos);
               })
            << QStringList{gone};
        QTest::newRow("and a main POS comes back")
            << Happening([](RelayFixture& relay) {
                   const ConnectionId mainPos = relay.registered("main_pos", "M1", "10.0.0.7");
                   relay.registered("order_tab", "T1", "10.0.0.5");
                   relay.relay.connectionEnded(mainPos);
                   relay.send(relay.open("10.0.0.8"), RelayFixture::registration("main_pos", "M2"));
               })
            << QStringList{gone,
                           "5 notice | 메인포스 다시 연결됨: 10.0.0.8:50003 (main_pos M2) | "
                           "TERMINAL_ADDRESS=10.0.0.8 | PRODUCT_CODE=main_pos | "
                           "DEVICE_ID=M2"};
        QTest::newRow("the list of approved terminals closes the main POS")
            << Happening([](RelayFixture& relay) {
                   relay.registered("main_pos", "M1", "10.0.0.7");
                   relay.registered("order_tab", "T1", "10.0.0.5");
                   KnownDevices list;
                   list.add({"order_tab", "T1", {}, {}});
                   relay.relay.admitKnownDevicesOnly(std::move(list));
               })
            << QStringList{gone};
        QTest::newRow("a main POS that registers first is no event")
            << Happening([](RelayFixture& relay) {
                   relay.registered("order_tab", "T1", "10.0.0.5");
                   relay.registered("main_pos", "M1", "10.0.0.7");
               })
            << QStringList{};
        QTest::newRow("the only terminal, a main POS, leaves and comes back")
            << Happening([](RelayFixture& relay) {
                   relay.relay.connectionEnded(relay.registered("main_pos", "M1", "10.0.0.7"));
                   relay.send(relay.open("10.0.0.7"), RelayFixture::registration("main_pos", "M1"));
               })
            << QStringList{};
        QTest::newRow("one of two main POS leaves") << Happening([](RelayFixture& relay) {
            const ConnectionId first = relay.registered("main_pos", "M1", "10.0.0.7");
            relay.registered("main_pos", "M2", "10.0.0.8");
            relay.registered("order_tab", "T1", "10.0.0.5");
            relay.relay.connectionEnded(first);
        }) << QStringList{};
    }

    void eventsOfTheRelay() {
        QFETCH(Happening, happening);
        QFETCH(QStringList, events);
        RelayFixture relay(lowered());
        happening(relay);
        QCOMPARE(describeEvents(relay.actions.events), events);
        // Each is a diagnostic line as well.
        for (const TechnicianEvent& event : relay.actions.events)
            QVERIFY(relay.actions.lines.contains(QString::fromStdString(event.line)));
    }

    // The line limit of a peer address leaves out the events with their lines.
    void anEventLeftOutWithItsLine() {
        RelayLimits limits = lowered();
        limits.peerLinesPerAddress = 2;  // "새 연결" and one more
        RelayFixture relay(limits);
        relay.send(relay.open("10.0.0.5"), tooLarge());
        relay.send(relay.open("10.0.0.5"), tooLarge());
        relay.send(relay.open("10.0.0.6"), tooLarge());
        QStringList addresses;
        for (const TechnicianEvent& event : relay.actions.events)
            addresses << QString::fromStdString(event.fields.front().value);
        QCOMPARE(addresses, (QStringList{"10.0.0.5", "10.0.0.6"}));
        QCOMPARE(relay.actions.lines.filter("연결 종료").size(), 2);
    }
};

QTEST_APPLESS_MAIN(TechnicianEventsTest)
#include "tst_technician_events.moc"
