// A seeded, deterministic simulation of the transport: simulated sockets whose buffers fill and
// drain, peers that read, pause, end their stream, reset or vanish (nothing more is read or
// acknowledged, until the system gives up on them) at any moment, a model relay that
// replies, forwards, closes and destroys, heartbeats, slices, stops, deadlines and the program's
// exit, in random interleavings. The events come in passes of the event loop, one or several
// reports, timers and slices, then the pass's end. The invariants are checked after every step
// and at the end of every pass; a failing run names its seed, and ORVO_SIM_SEED=<seed> replays
// it alone.

#include <QtTest>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "net/transport.h"

using namespace orvo;

namespace {

using Clock = std::chrono::steady_clock;

// How the simulated system reports readiness.
enum class Reports {
    level,  // poll and epoll: for as long as it lasts, while watched
    edge,   // Windows: once per event; unwatched reports are lost; the peer's end always
};

struct Failure {
    std::string what;
};

// ETIMEDOUT: how the system reports a peer it gave up on.
constexpr int kTimedOut = 110;

// The transport's share of reads of one connection per event, so that a fast sender cannot keep
// the others waiting.
constexpr int kReadsPerEvent = 4;

// Destructors must not throw: a socket that was not closed is counted and checked later.
int unclosedSockets = 0;
#define SIM_CHECK_NOTHROW(condition)         \
    do {                                     \
        if (!(condition)) ++unclosedSockets; \
    } while (false)

#define SIM_CHECK(condition, text)                                                \
    do {                                                                          \
        if (!(condition)) throw Failure{std::string(text) + " [" #condition "]"}; \
    } while (false)

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::size_t below(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_);
    }
    bool percent(int chance) { return below(100) < static_cast<std::size_t>(chance); }

  private:
    std::mt19937_64 engine_;
};

class Simulation;

// One connection as the simulation sees it: the two kernel buffers, the peer program and the
// socket calls of the transport. It outlives the transport's connection.
class SimSocket final : public ConnectionSocket {
  public:
    SimSocket(Simulation& sim, ConnectionId id, std::size_t inCapacity, std::size_t outCapacity)
        : sim_(sim), id(id), inCapacity(inCapacity), outCapacity(outCapacity) {}

    SocketResult receive(char* buffer, std::size_t capacity) override;
    SocketResult send(const std::string_view* pieces, std::size_t count) override;
    void shutDownSending() override { sendingShutDown = true; }
    void watch(bool input, bool output) override {
        SIM_CHECK(!closed, "a closed socket's watch changed");
        // Input may have been missed while its watch is off: one read more is due.
        if (watchingInput && !input) ++countedEvent().readsBeyondShare;
        watchingInput = input;
        watchingOutput = output;
    }
    // Called from the connection's destructor, so nothing is thrown here: the step's checks
    // look at what the close did.
    void close(bool withReset) override {
        closed = true;
        closedWithReset = withReset;
        const bool peerReads = reading && !peerReset && !timedOut;
        resetWhileLingering = withReset && lingered && peerReads;
    }

    bool inputReady() const { return !toServer.empty() || peerEnded || peerReset || timedOut; }
    bool outputReady() const { return toPeer.size() < outCapacity || peerReset || timedOut; }

    Simulation& sim_;
    ConnectionId id;
    std::size_t inCapacity;
    std::size_t outCapacity;
    std::string toServer;  // sent by the peer, not read by the transport yet
    std::string toPeer;    // taken by the socket, not read by the peer yet
    bool peerEnded = false;
    bool peerReset = false;
    // The peer vanished without a word: the steps left until the system gives up on it, and then
    // fails every call with its time-out error.
    std::optional<int> vanishedFor;
    bool timedOut = false;
    bool sendingShutDown = false;
    bool lingered = false;  // seen lingering after a step
    bool closed = false;
    bool closedWithReset = false;
    bool resetWhileLingering = false;
    // receive() calls in the event the simulation delivers now, and the reads beyond the
    // transport's share that it may make: for input missed while the input watch was off, and
    // for the end a failed send leaves to be read.
    struct Reads {
        std::uint64_t event = 0;
        int calls = 0;
        int readsBeyondShare = 0;
    };
    Reads reads;
    Reads& countedEvent();
    bool watchingInput = false;
    bool watchingOutput = false;
    // Reports that wait to be delivered (edge reports).
    bool pendingRead = false;
    bool pendingWrite = false;
    bool pendingClose = false;
    bool sendBlocked = false;

    // The peer program.
    std::string outbox;             // the messages it still has to send
    std::size_t pushed = 0;         // bytes of its stream in the kernel so far
    std::size_t completeAtEnd = 0;  // complete messages sent before its end
    std::string received;           // what it read
    bool reading = true;
    bool sawEnd = false;
    std::size_t sentMessages = 0;
};

// The relay as the transport sees it, reduced to what matters for the transport: messages are
// lines "<seq> <kind> <size>"; a slice handles a few; each may reply, forward, close or destroy.
// What the transport owns: calls through to the simulation's socket, which stays for the checks.
class SocketHandleProxy final : public ConnectionSocket {
  public:
    explicit SocketHandleProxy(SimSocket& socket) : socket_(socket) {}
    ~SocketHandleProxy() override { SIM_CHECK_NOTHROW(socket_.closed); }
    SocketResult receive(char* buffer, std::size_t capacity) override {
        return socket_.receive(buffer, capacity);
    }
    SocketResult send(const std::string_view* pieces, std::size_t count) override {
        return socket_.send(pieces, count);
    }
    void shutDownSending() override { socket_.shutDownSending(); }
    void watch(bool input, bool output) override { socket_.watch(input, output); }
    void close(bool withReset) override { socket_.close(withReset); }

  private:
    SimSocket& socket_;
};

class ModelRelay final : public RelayEvents {
  public:
    struct State {
        std::string buffer;  // not yet cut into messages
        std::deque<std::string> unhandled;
        std::size_t handled = 0;
        bool stopped = false;  // the relay is done with its data (closed, cut off, destroyed)
        bool ended = false;
        bool registered = false;
        std::string written;  // everything written to it, in order
    };

    ModelRelay(Random& random, RelayActions*& actions) : random_(random), actions_(actions) {}

    void connectionOpened(ConnectionId connection, std::string_view, std::uint16_t) override {
        SIM_CHECK(!states.contains(connection), "a connection opened twice");
        states[connection];
    }
    void bytesReceived(ConnectionId connection, std::string_view bytes) override {
        State& state = at(connection);
        SIM_CHECK(!state.ended, "bytes handed on after the end");
        if (state.stopped) return;
        state.buffer.append(bytes);
        for (std::size_t end; (end = state.buffer.find('\n')) != std::string::npos;) {
            state.unhandled.push_back(state.buffer.substr(0, end));
            state.buffer.erase(0, end + 1);
        }
        if (!sliceRunning_) slice(connection);
    }
    bool hasUnhandledMessages(ConnectionId connection) const override {
        const auto found = states.find(connection);
        return found != states.end() && !found->second.stopped && !found->second.unhandled.empty();
    }
    void handleMoreMessages(ConnectionId connection) override {
        SIM_CHECK(!at(connection).ended, "a slice after the end");
        slice(connection);
    }
    void readingChanged(ConnectionId connection, bool, Clock::time_point) override {
        SIM_CHECK(!at(connection).ended, "reading changed after the end");
    }
    void connectionError(ConnectionId) override {}
    void stopHandling(ConnectionId connection) override {
        State& state = at(connection);
        state.stopped = true;
        state.registered = false;
        state.unhandled.clear();
    }
    void connectionEnded(ConnectionId connection) override {
        State& state = at(connection);
        SIM_CHECK(!state.ended, "an end reported twice");
        SIM_CHECK(state.stopped || state.unhandled.empty(),
                  "an end reported before every complete message was handled");
        state.ended = true;
        state.registered = false;
    }
    std::string describeTerminal(ConnectionId connection) const override {
        return "sim#" + std::to_string(connection);
    }
    void logAboutPeer(std::string_view, std::string_view line) override { actions_->log(line); }
    void logCutOff(ConnectionId, std::string_view, std::string_view reason,
                   std::string_view) override {
        actions_->log(reason);
    }

    // A heartbeat: a small frame to every registered terminal.
    void heartbeat() {
        for (auto& [id, state] : states)
            if (state.registered && !state.ended) write(id, "HB\n");
    }
    // The run/pause stop: registered terminals are closed.
    void serverStopped() {
        for (auto& [id, state] : states) {
            if (!state.registered || state.ended) continue;
            state.registered = false;
            closeConnection(id);
        }
    }

    State& at(ConnectionId connection) {
        const auto found = states.find(connection);
        if (found == states.end()) throw Failure{"an unknown connection"};
        return found->second;
    }

    std::map<ConnectionId, State> states;
    std::vector<std::weak_ptr<const std::string>> sharedFrames;
    // Each forward reaches the oldest open terminal (as one display that shows every order),
    // which then holds a long queue of frames.
    bool forwardToOldest = false;

  private:
    static constexpr std::size_t kMessagesPerSlice = 3;

    void slice(ConnectionId connection) {
        State& state = at(connection);
        sliceRunning_ = true;
        for (std::size_t n = 0; n < kMessagesPerSlice && !state.stopped && !state.unhandled.empty();
             ++n) {
            const std::string message = state.unhandled.front();
            state.unhandled.pop_front();
            handle(connection, state, message);
        }
        sliceRunning_ = false;
    }

    void handle(ConnectionId connection, State& state, const std::string& message) {
        unsigned long seq = 0;
        char kind = 'n';
        std::size_t size = 0;
        SIM_CHECK(std::sscanf(message.c_str(), "%lu %c %zu", &seq, &kind, &size) == 3,
                  "a message arrived corrupted: " + message);
        SIM_CHECK(seq == state.handled + 1, "a message handled out of order, twice or lost");
        state.handled = seq;
        state.registered = true;
        switch (kind) {
            case 'r':
                write(connection, std::string(size, 'r') + "\n");
                break;
            case 'f': {
                // To another terminal, or as one shared frame to two.
                std::vector<ConnectionId> open;
                for (auto& [id, other] : states)
                    if (!other.ended && !other.stopped && id != connection) open.push_back(id);
                if (open.empty()) break;
                const auto frame =
                    std::make_shared<const std::string>(std::string(size, 'f') + "\n");
                sharedFrames.push_back(frame);
                for (int copies = random_.percent(50) ? 2 : 1; copies > 0; --copies) {
                    const ConnectionId to = forwardToOldest && copies == 1
                                                ? open.front()
                                                : open[random_.below(open.size())];
                    at(to).written.append(*frame);
                    actions_->writeShared(to, frame);
                }
                break;
            }
            case 'c':
                closeConnection(connection);
                break;
            case 'd':
                state.stopped = true;
                state.registered = false;
                state.unhandled.clear();
                actions_->destroy(connection);
                break;
            default:
                break;
        }
    }

    void write(ConnectionId connection, const std::string& bytes) {
        at(connection).written.append(bytes);
        actions_->write(connection, bytes);
    }

    void closeConnection(ConnectionId connection) {
        State& state = at(connection);
        state.stopped = true;
        state.registered = false;
        state.unhandled.clear();
        actions_->close(connection);
    }

    Random& random_;
    RelayActions*& actions_;
    bool sliceRunning_ = false;
};

class Simulation final : public TransportHost {
  public:
    Simulation(std::uint64_t seed, Reports reports)
        : random(seed),
          reports(reports),
          relay(random, actions_),
          transport_(*this, relay, limits()) {
        actions_ = &transport_;
    }

    static OutputLimits limits() {
        OutputLimits limits;
        limits.readPauseOutput = 4096;
        limits.maxPendingOutput = 96 * 1024;
        limits.unsentBudget = 256 * 1024;
        limits.closingDeadline = std::chrono::milliseconds(500);
        limits.exitDeadline = std::chrono::milliseconds(2000);
        return limits;
    }

    // TransportHost
    Clock::time_point now() const override { return now_; }
    void postPendingWork() override { workPosted_ = true; }
    void askForPassEnd() override { passEndAsked_ = true; }
    void watchDeadlines(bool on) override { deadlinesWatched_ = on; }
    void log(std::string_view) override {}
    void logEvent(const TechnicianEvent&) override {}
    void flushLog() override {}
    void stateChanged() override {}

    void run(int steps) {
        // In some runs a few terminals stay and forward many small frames to one that reads
        // slowly: its queue holds hundreds of chunks and leaves in parts, so that the queue's
        // compaction runs under the checks that nothing is lost or sent twice.
        longQueues_ = random.percent(20);
        relay.forwardToOldest = longQueues_;
        for (int i = 0; i < 3; ++i) connect();
        for (step_ = 0; step_ < steps; ++step_) {
            randomStep(false);
            countDownVanished();
            checkStep();
            maybeEndPass();
        }
        // Calm: every peer reads and sends what it has; nothing breaks any more, and the system
        // gives up on the vanished ones. Everything must come to rest with nothing stuck.
        for (auto& [id, socket] : sockets_) socket->reading = !socket->vanishedFor;
        const bool exiting = random.percent(50);
        if (exiting) startExit();
        for (int calm = 0; calm < 20000 && !exited_ && !atRest(); ++calm, ++step_) {
            randomStep(true);
            countDownVanished();
            checkStep();
            maybeEndPass();
        }
        SIM_CHECK(exited_ || atRest(), "the connections did not come to rest:" + unrest());
        checkAtRest(exiting);
        SIM_CHECK(unclosedSockets == 0, "a connection was destroyed without closing its socket");
    }

    Random random;
    Reports reports;

  private:
    // The program exits: every connection closes in order by the exit deadline, which in some
    // runs comes before the closing deadline of those already closing.
    void startExit() {
        const OutputLimits limits = Simulation::limits();
        const auto shortExit = limits.closingDeadline * static_cast<int>(random.below(100)) / 100;
        exitDeadline_ = now_ + (random.percent(50) ? limits.exitDeadline : shortExit);
        deliver().closeAll(*exitDeadline_);
        for (const auto& [id, socket] : sockets_) {
            const Connection* connection = std::as_const(transport_).find(id);
            if (connection != nullptr && connection->phase() != Connection::Phase::ended)
                SIM_CHECK(connection->deadline() <= *exitDeadline_,
                          "a connection's closing deadline is after the exit deadline");
        }
    }

    // The exit's wait ends at its deadline, with or without the deadline check having come
    // round first; the last pass ends every connection still there.
    void exitAtDeadline() {
        if (random.percent(50)) {
            deliver().closeOverdue();
            for (const auto& [id, socket] : sockets_) {
                const Connection* connection = std::as_const(transport_).find(id);
                SIM_CHECK(connection == nullptr || connection->phase() == Connection::Phase::ended,
                          "a connection outlived the exit deadline");
            }
        }
        deliver().endRemaining();
        SIM_CHECK(transport_.connectionCount() == 0, "a connection outlived the exit's last pass");
        exited_ = true;
    }

    // What a terminal's message asks of the relay: a reply, a forward, nothing, to close or to
    // be destroyed. Where queues grow long, terminals mostly forward and stay.
    char messageKind() {
        const std::size_t roll = random.below(100);
        if (longQueues_) return roll < 10 ? 'r' : roll < 80 ? 'f' : 'n';
        return roll < 40 ? 'r' : roll < 70 ? 'f' : roll < 96 ? 'n' : roll < 98 ? 'c' : 'd';
    }

    void connect() {
        const ConnectionId id = deliver().adopt(
            [this](ConnectionId id) {
                auto socket =
                    std::make_unique<SimSocket>(*this, id, 512 + random.below(8192),
                                                512 + random.below(longQueues_ ? 1024 : 8192));
                auto proxy = std::make_unique<SocketHandleProxy>(*socket);
                sockets_[id] = std::move(socket);
                return proxy;
            },
            "127.0.0.1", 40000);
        SimSocket& socket = *sockets_.at(id);
        const std::size_t messages = longQueues_ ? 60 + random.below(120) : 5 + random.below(40);
        for (std::size_t seq = 1; seq <= messages; ++seq) {
            const char kind = messageKind();
            const std::size_t size = longQueues_          ? random.below(40)
                                     : random.percent(10) ? 2000 + random.below(12000)
                                                          : random.below(300);
            socket.outbox += std::to_string(seq) + " " + kind + " " + std::to_string(size) + "\n";
        }
    }

    // The loop's pass ends after one or several of its events, if it was asked to; at its end,
    // everything the pass queued has been offered to the sockets.
    void maybeEndPass() {
        if (!passEndAsked_ || random.percent(60)) return;
        passEndAsked_ = false;
        deliver().endPass();
        for (const auto& [id, socket] : sockets_) {
            const Connection* connection = std::as_const(transport_).find(id);
            SIM_CHECK(connection == nullptr || !connection->awaitingOffer(),
                      "output queued in a pass was not offered at its end");
        }
        checkStep();
    }

    void randomStep(bool calm) {
        SimSocket* picked = pick();
        if (picked == nullptr) {
            if (!calm) connect();
            if (workPosted_) {
                workPosted_ = false;
                deliver().runPendingWork();
            }
            return;
        }
        SimSocket& socket = *picked;
        // Where queues grow long, no terminal comes, ends, resets or vanishes before the calm.
        const std::size_t roll = random.below(longQueues_ ? 93 : 100);
        if (roll < 25) {
            peerSends(socket, calm);
        } else if (roll < 45) {
            peerReads(socket, calm);
        } else if (roll < 70) {
            deliverReport(socket);
        } else if (roll < 82) {
            if (workPosted_) {
                workPosted_ = false;
                deliver().runPendingWork();
            }
        } else if (roll < 88) {
            now_ += std::chrono::milliseconds(random.below(200));
            if (exitDeadline_ && now_ >= *exitDeadline_) {
                exitAtDeadline();
            } else if (deadlinesWatched_ || exitDeadline_) {
                deliver().closeOverdue();
            }
        } else if (calm) {
            if (socket.sawEnd && !socket.peerEnded && !socket.peerReset && !socket.vanishedFor)
                peerEnds(socket);
        } else if (roll < 91) {
            relay.heartbeat();
            deliver().finishEvent();
        } else if (roll < 93) {
            if (!socket.vanishedFor) socket.reading = !socket.reading;
        } else if (roll < 95) {
            if (!socket.peerEnded && !socket.peerReset) peerEnds(socket);
        } else if (roll < 96) {
            if (!socket.peerReset && !socket.vanishedFor) peerResets(socket);
        } else if (roll < 97) {
            if (!socket.peerEnded && !socket.peerReset && !socket.vanishedFor) peerVanishes(socket);
        } else if (roll < 98) {
            relay.serverStopped();
            deliver().finishEvent();
        } else {
            connect();
        }
    }

    // Every call into the transport is one event the simulation delivers.
    Transport& deliver() {
        ++event_;
        return transport_;
    }

    // A socket that is still open; the closed ones stay only for the checks.
    SimSocket* pick() {
        std::vector<SimSocket*> open;
        for (const auto& [id, socket] : sockets_)
            if (!socket->closed) open.push_back(socket.get());
        return open.empty() ? nullptr : open[random.below(open.size())];
    }

    void peerSends(SimSocket& socket, bool calm) {
        if (socket.peerEnded || socket.peerReset || socket.vanishedFor || socket.closed) return;
        const std::size_t room =
            socket.inCapacity - std::min(socket.inCapacity, socket.toServer.size());
        const std::size_t left = socket.outbox.size() - socket.pushed;
        const std::size_t count = std::min({room, left, 1 + random.below(calm ? 20000 : 3000)});
        if (count == 0) {
            // A peer with nothing left to say ends its stream now and then.
            if (left == 0 && !calm && random.percent(5)) peerEnds(socket);
            return;
        }
        socket.toServer.append(socket.outbox, socket.pushed, count);
        socket.pushed += count;
        socket.pendingRead = true;
    }

    void peerReads(SimSocket& socket, bool calm) {
        if (!socket.reading || socket.peerReset) return;
        const std::size_t count =
            std::min(socket.toPeer.size(), 1 + random.below(longQueues_ && !calm ? 320 : 20000));
        if (count > 0) {
            socket.received.append(socket.toPeer, 0, count);
            socket.toPeer.erase(0, count);
            if (socket.sendBlocked) socket.pendingWrite = true;
            socket.sendBlocked = false;
        }
        if (socket.toPeer.empty() && socket.sendingShutDown) socket.sawEnd = true;
        if (socket.closed && !socket.closedWithReset && socket.toPeer.empty()) socket.sawEnd = true;
    }

    // The complete messages in what the peer has sent so far.
    static std::size_t completeMessages(const SimSocket& socket) {
        return static_cast<std::size_t>(
            std::count(socket.outbox.begin(), socket.outbox.begin() + socket.pushed, '\n'));
    }

    void peerEnds(SimSocket& socket) {
        socket.peerEnded = true;
        socket.completeAtEnd = completeMessages(socket);
        socket.pendingRead = socket.pendingClose = true;
    }

    void peerResets(SimSocket& socket) {
        if (!socket.peerEnded) socket.completeAtEnd = completeMessages(socket);
        socket.peerReset = true;
        socket.toPeer.clear();
        socket.pendingClose = true;
    }

    // Its power or its network is gone: it neither sends nor reads nor acknowledges any more, so
    // what the transport sends fills the socket, until the system's dead-peer limit runs out.
    void peerVanishes(SimSocket& socket) {
        socket.completeAtEnd = completeMessages(socket);
        socket.reading = false;
        socket.vanishedFor = 1 + static_cast<int>(random.below(400));
    }

    void countDownVanished() {
        for (auto& [id, socket] : sockets_) {
            if (!socket->vanishedFor || socket->timedOut || --*socket->vanishedFor > 0) continue;
            // What the peer sent before is still read; what was sent to it is gone. Windows posts
            // the end, as for a reset.
            socket->timedOut = true;
            socket->toPeer.clear();
            socket->pendingClose = true;
        }
    }

    void deliverReport(SimSocket& socket) {
        if (socket.closed) return;
        const ConnectionId id = socket.id;
        if (reports == Reports::level) {
            const bool input = socket.watchingInput && socket.inputReady();
            const bool output = socket.watchingOutput && socket.outputReady();
            if (input && (!output || random.percent(50))) {
                deliver().readable(id);
            } else if (output) {
                deliver().writable(id);
            }
            return;
        }
        const std::size_t which = random.below(3);
        if (which == 0 && std::exchange(socket.pendingRead, false)) {
            if (socket.watchingInput) deliver().readable(id);
        } else if (which == 1 && std::exchange(socket.pendingWrite, false)) {
            if (socket.watchingOutput) deliver().writable(id);
        } else if (which == 2 && std::exchange(socket.pendingClose, false)) {
            deliver().closeReported(id);
        }
    }

    // After every step: each live connection is settled, and every counter equals what the
    // queues hold: a connection's unsent output is exactly what the relay wrote to it less what
    // its socket took, until output is thrown away.
    void checkStep() {
        std::size_t sum = 0;
        for (auto& [id, socket] : sockets_) {
            const Connection* connection = std::as_const(transport_).find(id);
            SIM_CHECK((connection == nullptr) == socket->closed,
                      "a socket closed while its connection lives, or the reverse");
            SIM_CHECK(!socket->resetWhileLingering,
                      "a lingering connection ended with a reset while its peer reads");
            if (connection == nullptr || connection->phase() == Connection::Phase::ended) continue;
            // Output queued in the pass settles its connection when the pass ends.
            if (!connection->awaitingOffer()) checkSettled(*socket, *connection);
            sum += connection->unsentBytes();
            const ModelRelay::State& state = relay.at(id);
            SIM_CHECK(socket->received.size() <= state.written.size() &&
                          state.written.compare(0, socket->received.size(), socket->received) == 0,
                      "a peer received what was not written to it, or out of order");
            if (!socket->peerReset && !socket->timedOut && taken_[id] <= state.written.size())
                SIM_CHECK(connection->unsentBytes() == state.written.size() - taken_[id],
                          "the unsent count differs from the queue");
        }
        // A shared frame counts once, whole, for as long as any queue holds it.
        std::size_t shared = 0;
        std::erase_if(relay.sharedFrames, [](const auto& frame) { return frame.expired(); });
        for (const auto& frame : relay.sharedFrames) shared += frame.lock()->size();
        const std::size_t all = transport_.unsentOutputBytes();
        SIM_CHECK(all >= shared && all <= sum + shared,
                  "the overall unsent count is off: " + std::to_string(all) + " of " +
                      std::to_string(sum) + " queued, " + std::to_string(shared) + " shared");
        SIM_CHECK(sum > 0 || all == 0, "output counted that no queue holds");
    }

    // What the connection's next step depends on, from what the simulation knows: the rule
    // that holds input back is stated here, not taken from the transport.
    ConnectionFacts factsOf(const Connection& connection) const {
        ConnectionFacts facts;
        facts.phase = connection.phase();
        facts.unsent = connection.unsentBytes() > 0;
        facts.sendBlocked = connection.sendBlocked();
        facts.held = connection.unsentBytes() >= limits().readPauseOutput;
        facts.unhandled = connection.handlesInput() && relay.hasUnhandledMessages(connection.id());
        facts.inputMayWait = connection.inputMayWait();
        facts.endReported = connection.endReported();
        return facts;
    }

    static std::string describe(const SimSocket& socket, const Connection& connection,
                                const ConnectionPlan& plan) {
        return " (#" + std::to_string(connection.id()) + " phase " +
               std::to_string(int(connection.phase())) + " unsent " +
               std::to_string(connection.unsentBytes()) + " watch " +
               std::to_string(socket.watchingInput) + std::to_string(socket.watchingOutput) +
               " derived " + std::to_string(plan.watchInput) + std::to_string(plan.watchOutput) +
               " next step " + std::to_string(int(plan.next)) + ")";
    }

    // Its watches are what planFor() derives from its state now, and nothing is left for it to
    // do but wait for its socket or for the slice it asked for.
    void checkSettled(SimSocket& socket, const Connection& connection) {
        const ConnectionPlan plan = planFor(factsOf(connection));
        SIM_CHECK(
            socket.watchingInput == plan.watchInput && socket.watchingOutput == plan.watchOutput,
            "a connection's watches are not what its state derives" +
                describe(socket, connection, plan));
        SIM_CHECK(plan.next == NextStep::wait || (plan.next == NextStep::slice && workPosted_),
                  "a connection was left with a step to take" + describe(socket, connection, plan));
        if (connection.phase() != Connection::Phase::lingering) return;
        socket.lingered = true;
        SIM_CHECK(socket.sendingShutDown, "a connection lingers with its sending side open");
    }

    bool atRest() const {
        if (workPosted_ || passEndAsked_) return false;
        for (const auto& [id, socket] : sockets_) {
            if (socket->closed) continue;
            if (!socket->toServer.empty() || socket->pushed < socket->outbox.size()) return false;
            if (!socket->toPeer.empty() || transport_.unsentOutputBytes(id) > 0) return false;
            const Connection* connection = std::as_const(transport_).find(id);
            if (connection->phase() != Connection::Phase::open) return false;
            if (socket->peerEnded || socket->peerReset || socket->vanishedFor) return false;
        }
        return true;
    }

    // What keeps the connections from rest, for the failure message.
    std::string unrest() const {
        std::string text;
        for (const auto& [id, socket] : sockets_) {
            if (socket->closed) continue;
            const Connection* connection = std::as_const(transport_).find(id);
            const ModelRelay::State& state = relay.states.at(id);
            text += " #" + std::to_string(id) + " phase " +
                    std::to_string(int(connection->phase())) + " in " +
                    std::to_string(socket->toServer.size()) + " unpushed " +
                    std::to_string(socket->outbox.size() - socket->pushed) + " toPeer " +
                    std::to_string(socket->toPeer.size()) + " unsent " +
                    std::to_string(connection->unsentBytes()) + " unhandled " +
                    std::to_string(state.unhandled.size()) + " watch " +
                    std::to_string(socket->watchingInput) + std::to_string(socket->watchingOutput) +
                    " mayWait " + std::to_string(connection->inputMayWait()) +
                    " ended/reset/timed out " + std::to_string(socket->peerEnded) +
                    std::to_string(socket->peerReset) + std::to_string(socket->timedOut) +
                    " shut " + std::to_string(socket->sendingShutDown) + ";";
        }
        return text + (workPosted_ ? " work posted" : "") + (passEndAsked_ ? " pass unended" : "");
    }

    void checkAtRest(bool exited) {
        for (const auto& [id, socket] : sockets_) {
            const ModelRelay::State& state = relay.at(id);
            if (exited) SIM_CHECK(socket->closed, "a connection outlived the exit");
            // Every complete message sent before the peer's end was handled, unless the relay
            // itself stopped handling the connection.
            if ((socket->peerEnded || socket->peerReset || socket->vanishedFor) && !state.stopped) {
                SIM_CHECK(state.ended, "a peer's end was never reported");
                SIM_CHECK(state.handled == socket->completeAtEnd,
                          "a message sent before the end was lost");
            }
            if (!socket->closed) {
                SIM_CHECK(state.handled == completeMessages(*socket), "a message was not handled");
                continue;
            }
            SIM_CHECK(state.ended, "a connection went without its end reported");
            // Everything written to a connection that ends in order was handed to its socket.
            if (!socket->closedWithReset && !socket->peerReset && !socket->timedOut)
                SIM_CHECK(socket->received + socket->toPeer == state.written,
                          "output lost at an orderly end");
        }
    }

  public:
    std::map<ConnectionId, std::size_t> taken_;

  private:
    RelayActions* actions_ = nullptr;

  public:
    ModelRelay relay;

  private:
    // Before the transport: its connections close their sockets when it goes.
    std::map<ConnectionId, std::unique_ptr<SimSocket>> sockets_;
    Transport transport_;
    Clock::time_point now_{};
    std::optional<Clock::time_point> exitDeadline_;
    bool exited_ = false;
    bool longQueues_ = false;  // see run()
    bool workPosted_ = false;
    bool passEndAsked_ = false;
    bool deadlinesWatched_ = false;
    int step_ = 0;
    std::uint64_t event_ = 0;

  public:
    int step() const { return step_; }
    std::uint64_t event() const { return event_; }
};

SocketResult SimSocket::receive(char* buffer, std::size_t capacity) {
    SIM_CHECK(!closed, "a closed socket was read");
    Reads& counted = countedEvent();
    SIM_CHECK(++counted.calls <= kReadsPerEvent + counted.readsBeyondShare,
              "a connection was read more than its share in one event");
    if (!toServer.empty()) {
        // Reads return what is there, or part of it.
        std::size_t count = std::min(capacity, toServer.size());
        if (sim_.random.percent(30)) count = 1 + sim_.random.below(count);
        toServer.copy(buffer, count);
        toServer.erase(0, count);
        if (!toServer.empty()) pendingRead = true;
        // Windows posts the peer's end once its data has been read.
        if (toServer.empty() && (peerEnded || peerReset)) pendingClose = true;
        return {SocketOutcome::done, count, 0};
    }
    if (peerReset) return {SocketOutcome::endOfStream, 0, 104};
    if (timedOut) return {SocketOutcome::endOfStream, 0, kTimedOut};
    if (peerEnded) return {SocketOutcome::endOfStream, 0, 0};
    return {SocketOutcome::wouldBlock, 0, 0};
}

SimSocket::Reads& SimSocket::countedEvent() {
    if (reads.event != sim_.event()) reads = {sim_.event(), 0, 0};
    return reads;
}

SocketResult SimSocket::send(const std::string_view* pieces, std::size_t count) {
    SIM_CHECK(!closed, "a closed socket was written");
    SIM_CHECK(!sendingShutDown, "a socket was written after its sending side was shut down");
    if (peerReset || timedOut) ++countedEvent().readsBeyondShare;
    if (peerReset) return {SocketOutcome::endOfStream, 0, 32};
    if (timedOut) return {SocketOutcome::endOfStream, 0, kTimedOut};
    std::size_t room = outCapacity - std::min(outCapacity, toPeer.size());
    if (room == 0) {
        sendBlocked = true;
        return {SocketOutcome::wouldBlock, 0, 0};
    }
    if (sim_.random.percent(30)) room = 1 + sim_.random.below(room);
    std::size_t sent = 0;
    for (std::size_t i = 0; i < count && room > 0; ++i) {
        const std::size_t part = std::min(room, pieces[i].size());
        toPeer.append(pieces[i].substr(0, part));
        sent += part;
        room -= part;
    }
    sim_.taken_[id] += sent;
    return {SocketOutcome::done, sent, 0};
}

}  // namespace

class TransportSimulationTest : public QObject {
    Q_OBJECT

    static void runSeeds(Reports reports, std::uint64_t first, std::uint64_t count, int steps) {
        for (std::uint64_t seed = first; seed < first + count; ++seed) {
            Simulation sim(seed, reports);
            try {
                sim.run(steps);
            } catch (const Failure& failure) {
                const QString text = QStringLiteral(
                                         "seed %1 (%2 reports) at step %3: %4 — replay with "
                                         "ORVO_SIM_SEED=%1")
                                         .arg(seed)
                                         .arg(reports == Reports::level ? "level" : "edge")
                                         .arg(sim.step())
                                         .arg(QString::fromStdString(failure.what));
                QFAIL(qPrintable(text));
            }
        }
    }

  private slots:
    void interleavings_data() {
        QTest::addColumn<int>("reports");
        QTest::newRow("level reports (poll, epoll)") << int(Reports::level);
        QTest::newRow("edge reports (Windows)") << int(Reports::edge);
    }

    void interleavings() {
        QFETCH(int, reports);
        bool replay = false;
        const std::uint64_t only = qEnvironmentVariable("ORVO_SIM_SEED").toULongLong(&replay);
        const std::uint64_t seeds = qEnvironmentVariableIntValue("ORVO_SIM_SEEDS");
        if (replay) {
            runSeeds(Reports(reports), only, 1, 3000);
        } else {
            runSeeds(Reports(reports), 1, seeds > 0 ? seeds : 300, 3000);
        }
    }
};

QTEST_APPLESS_MAIN(TransportSimulationTest)
#include "tst_transport_simulation.moc"
