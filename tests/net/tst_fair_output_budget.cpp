// The unsent-output budget shared out by peer address, with the real relay behind a transport
// whose terminals never take a byte: what is queued stays queued, so the test decides exactly
// who holds what when the budget is exceeded.
#include <QtTest>
#include <map>
#include <memory>
#include <string>

#include "net/transport.h"
#include "server/relay_server.h"
#include "support/recording_transport_host.h"
#include "support/scripted_socket.h"

using namespace orvo;
using orvo::test::ScriptedSocket;
using Host = orvo::test::RecordingTransportHost;

namespace {

std::string frameFor(const std::string& deviceId, std::size_t size) {
    std::string frame = R"({"cmd":"ack_get_status","to_product_code":"order_number_display",)"
                        R"("to_device_id":")" +
                        deviceId + R"(","p":")";
    frame.append(size - frame.size() - 2, 'x');
    return frame + "\"}^EOM^";
}

// The relay and its transport, wired as the TCP server wires them.
struct Relay {
    Relay(Host& host, OutputLimits limits)
        : transport(host, relay, limits), relay(transport, clients) {}

    PClient clients;
    Transport transport;  // before the relay, which it only keeps a reference to
    RelayServer relay;
};

std::string registration(const std::string& deviceId) {
    return R"({"cmd":"register_client","from_product_code":"order_number_display",)"
           R"("from_device_id":")" +
           deviceId + "\"}^EOM^";
}

}  // namespace

class FairOutputBudgetTest : public QObject {
    Q_OBJECT

    Host host_;
    std::unique_ptr<Relay> relay_;
    std::map<ConnectionId, ScriptedSocket*> sockets_;

    // Each report is a pass of the event loop of its own.
    ConnectionId connect(const char* address) {
        const ConnectionId id = relay_->transport.adopt(
            [this](ConnectionId id) {
                auto socket = std::make_unique<ScriptedSocket>();
                socket->room = 0;  // its terminal never reads
                sockets_[id] = socket.get();
                return socket;
            },
            address, 40000);
        relay_->transport.endPass();
        return id;
    }

    void receive(ConnectionId id, const std::string& bytes) {
        sockets_.at(id)->input += bytes;
        relay_->transport.readable(id);
        relay_->transport.endPass();
    }

    ConnectionId display(const char* address, const std::string& deviceId) {
        const ConnectionId id = connect(address);
        receive(id, registration(deviceId));
        return id;
    }

  private slots:
    // The store's display holds more than any one stranger, the strangers' address more than
    // the display's: the cut falls on a stranger.
    void theBudgetCutsTheAddressThatHoldsTheMost() {
        OutputLimits limits;
        limits.unsentBudget = 400'000;
        limits.readPauseOutput = 1u << 30;  // the sender is never held back here
        relay_ = std::make_unique<Relay>(host_, limits);
        const Transport& transport = relay_->transport;
        const ConnectionId store = display("10.0.0.1", "S1");
        std::vector<ConnectionId> strangers;
        for (int i = 0; i < 4; ++i)
            strangers.push_back(display("10.0.0.66", "G" + std::to_string(i)));
        const ConnectionId sender = connect("10.0.0.2");
        receive(sender, frameFor("S1", 150'000));
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 4; ++i) receive(sender, frameFor("G" + std::to_string(i), 40'000));
        }
        QVERIFY(transport.unsentOutputBytes() <= limits.unsentBudget);
        QVERIFY(transport.find(store) != nullptr);
        QVERIFY(transport.unsentOutputBytes(store) > 150'000);
        const QStringList cuts = host_.lines.filter("출력 대기 데이터 총량 초과");
        QCOMPARE(cuts.size(), 1);
        QVERIFY2(cuts[0].contains("이 주소 2") && cuts[0].contains(" - 연결 종료: 10.0.0.66:"),
                 qPrintable(cuts[0]));
    }
};

QTEST_GUILESS_MAIN(FairOutputBudgetTest)
#include "tst_fair_output_budget.moc"
