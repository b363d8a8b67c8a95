// Output gathered per pass of the event loop: what the events of one pass queue for a connection
// leaves in one send when the pass ends, room is watched for only once the socket refused some,
// and a pass that never ends still lets its output go.
#include <QtTest>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "net/transport.h"
#include "support/recording_transport_host.h"
#include "support/scripted_socket.h"

using namespace orvo;
using orvo::test::ScriptedSocket;
using Host = orvo::test::RecordingTransportHost;

namespace {

// Forwards whatever a connection sends to the one receiver.
class ForwardingRelay final : public RelayEvents {
  public:
    void connectionOpened(ConnectionId, std::string_view, std::uint16_t) override {}
    void bytesReceived(ConnectionId connection, std::string_view bytes) override {
        if (connection != receiver) actions->write(receiver, bytes);
    }
    bool hasUnhandledMessages(ConnectionId) const override { return false; }
    void handleMoreMessages(ConnectionId) override {}
    void readingChanged(ConnectionId, bool, Clock::time_point) override {}
    void connectionError(ConnectionId) override {}
    void stopHandling(ConnectionId) override {}
    void connectionEnded(ConnectionId) override {}
    std::string describeTerminal(ConnectionId) const override { return "?"; }
    void logAboutPeer(std::string_view, std::string_view) override {}
    void logCutOff(ConnectionId, std::string_view, std::string_view, std::string_view) override {}

    RelayActions* actions = nullptr;
    ConnectionId receiver = 0;
};

}  // namespace

class TransportPassesTest : public QObject {
    Q_OBJECT

    Host host_;
    ForwardingRelay relay_;
    std::unique_ptr<Transport> transport_;
    std::map<ConnectionId, ScriptedSocket*> sockets_;
    ConnectionId receiver_ = 0;

    ConnectionId connect() {
        const ConnectionId id = transport_->adopt(
            [this](ConnectionId id) {
                auto socket = std::make_unique<ScriptedSocket>();
                sockets_[id] = socket.get();
                return socket;
            },
            "127.0.0.1", 40000);
        transport_->endPass();
        return id;
    }

    ScriptedSocket& socket(ConnectionId id) { return *sockets_.at(id); }

    // One event of the pass under way: the peer's bytes arrive and are reported.
    void receive(ConnectionId id, const std::string& bytes) {
        socket(id).input += bytes;
        transport_->readable(id);
    }

  private slots:
    void init() {
        transport_ = std::make_unique<Transport>(host_, relay_, OutputLimits{});
        relay_.actions = transport_.get();
        sockets_.clear();
        receiver_ = connect();
        relay_.receiver = receiver_;
    }

    void cleanup() { transport_.reset(); }

    void outputOfAPassLeavesInOneSendAtItsEnd() {
        const ConnectionId first = connect();
        const ConnectionId second = connect();
        const int asked = host_.passEndsAsked;
        const int flushes = host_.logFlushes;
        receive(first, "one;");
        receive(second, "two;");
        // A report of its own settles the receiver in the pass: output not yet offered needs no
        // watch for room.
        transport_->readable(receiver_);
        QCOMPARE(socket(receiver_).sends, 0);
        QVERIFY(!socket(receiver_).watchingOutput);
        QCOMPARE(host_.passEndsAsked, asked + 1);
        QCOMPARE(host_.logFlushes, flushes);

        transport_->endPass();
        QCOMPARE(socket(receiver_).sends, 1);
        QCOMPARE(socket(receiver_).received, std::string("one;two;"));
        QCOMPARE(host_.logFlushes, flushes + 1);
    }

    void onlyOutputTheSocketRefusedIsWatchedForRoom() {
        const ConnectionId sender = connect();
        socket(receiver_).room = 5;
        receive(sender, "0123456789");
        transport_->endPass();
        QCOMPARE(socket(receiver_).received, std::string("01234"));
        QVERIFY(socket(receiver_).watchingOutput);

        // More output while it waits for room keeps the watch; room then takes it all.
        receive(sender, "abc");
        QVERIFY(socket(receiver_).watchingOutput);
        transport_->endPass();
        socket(receiver_).room = std::numeric_limits<std::size_t>::max();
        transport_->writable(receiver_);
        QCOMPARE(socket(receiver_).received, std::string("01234"));
        transport_->endPass();
        QCOMPARE(socket(receiver_).received, std::string("0123456789abc"));
        QVERIFY(!socket(receiver_).watchingOutput);
        QCOMPARE(transport_->unsentOutputBytes(receiver_), std::size_t{0});
    }

    // A loop that keeps finding reports before its pass ends (Qt's on Windows under load).
    void aPassThatNeverEndsStillLetsItsOutputGo() {
        const ConnectionId sender = connect();
        int events = 0;
        while (socket(receiver_).sends == 0 && events < 10'000) {
            receive(sender, "x");
            ++events;
        }
        QVERIFY2(socket(receiver_).sends > 0, "output waited for a pass end that never came");
        QCOMPARE(socket(receiver_).received, std::string(static_cast<std::size_t>(events), 'x'));
    }
};

QTEST_GUILESS_MAIN(TransportPassesTest)
#include "tst_transport_passes.moc"
