// Output gathered per pass of the event loop: what the events of one pass queue for a connection
// leaves in one send when the pass ends, room is watched for only once the socket refused some,
// and a pass that never ends still lets its output go.
#include <QtTest>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "net/transport.h"

using namespace orvo;

namespace {

// A socket whose peer sends what the test gives it and takes up to `room` bytes of output.
class ScriptedSocket final : public ConnectionSocket {
  public:
    SocketResult receive(char* buffer, std::size_t capacity) override {
        if (input.empty()) return {SocketOutcome::wouldBlock, 0, 0};
        const std::size_t taken = std::min(capacity, input.size());
        input.copy(buffer, taken);
        input.erase(0, taken);
        return {SocketOutcome::done, taken, 0};
    }
    SocketResult send(const std::string_view* pieces, std::size_t count) override {
        ++sends;
        std::size_t sent = 0;
        for (std::size_t i = 0; i < count && room > 0; ++i) {
            const std::size_t part = std::min(room, pieces[i].size());
            received.append(pieces[i].substr(0, part));
            room -= part;
            sent += part;
        }
        if (sent == 0) return {SocketOutcome::wouldBlock, 0, 0};
        return {SocketOutcome::done, sent, 0};
    }
    void shutDownSending() override {}
    void watch(bool input, bool output) override {
        watchingInput = input;
        watchingOutput = output;
    }
    void close(bool) override {}

    std::string input;
    std::string received;
    std::size_t room = std::numeric_limits<std::size_t>::max();
    int sends = 0;
    bool watchingInput = false;
    bool watchingOutput = false;
};

class Host final : public TransportHost {
  public:
    Clock::time_point now() const override { return Clock::now(); }
    void postPendingWork() override {}
    void askForPassEnd() override { ++passEndsAsked; }
    void watchDeadlines(bool) override {}
    void log(std::string_view) override {}
    void logEvent(const TechnicianEvent&) override {}
    void flushLog() override { ++logFlushes; }
    void stateChanged() override {}

    int passEndsAsked = 0;
    int logFlushes = 0;
};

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
