#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/connection.h"
#include "net/connection_socket.h"
#include "net/output_budget.h"
#include "net/output_queue.h"
#include "net/server_limits.h"
#include "net/transport_host.h"
#include "server/relay_actions.h"
#include "server/relay_events.h"

namespace orvo {

// The relay's connections without the event loop: it turns socket reports into relay events
// and relay actions into socket calls, and holds no protocol knowledge. The host (TransportHost)
// brings the time, the loop and the log; the sockets come through ConnectionSocket, so that a
// simulation can drive all of it.
//
// One function decides what a connection does next: after every event that touches a
// connection (a report of its socket, a flush, a slice, its end, a phase change, a deadline), the
// connection is settled: planFor() derives from its state alone which watches are on and whether
// it reads, asks for a slice, reports its end, shuts its sending side down or finishes. Nothing
// else switches a watch or reads.
//
// Output is gathered per pass of the event loop: the events of one pass (socket reports, timers,
// operator actions, slices) queue it, and when the pass ends each connection is written once,
// with everything the pass queued for it, and settled.
class Transport final : public RelayActions, public ConnectionEvents {
  public:
    using Clock = std::chrono::steady_clock;
    using MakeSocket = std::function<std::unique_ptr<ConnectionSocket>(ConnectionId)>;

    // The relay is only kept here, so it may be constructed after the transport.
    Transport(TransportHost& host, RelayEvents& relay, OutputLimits limits);
    ~Transport() override;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    ConnectionId adopt(const MakeSocket& makeSocket, std::string_view peerAddress,
                       std::uint16_t peerPort);

    // ConnectionEvents
    void readable(ConnectionId id) override;
    void writable(ConnectionId id) override;
    void closeReported(ConnectionId id) override;

    // The end of an event that went through the relay from outside (heartbeat, operator, stop):
    // every connection it touched is settled; its output leaves when the pass ends.
    void finishEvent();
    // The end of the event loop's pass (TransportHost::askForPassEnd): each connection with
    // output queued is written once, and the pass's lines leave.
    void endPass();
    // What the host was asked to run soon: destroys ended connections, then gives each
    // connection that waited for a slice one slice.
    void runPendingWork();
    // Connections whose closing deadline has passed end now.
    void closeOverdue();
    // Every connection closes in order by `deadline`: nothing more is handled, queued output
    // leaves, the sending side is shut down.
    void closeAll(Clock::time_point deadline);
    // Ends every connection still there at once: a lingering one in order (the system holds all
    // it had to send), the others with a reset and a line for what they lose.
    void endRemaining();
    // A fallback where the system may not report readiness again: offers the output of every
    // connection that has some, and reads those that reported since `activeSince`.
    void lookAtBusyConnections(Clock::time_point activeSince);
    // The sockets of one share of the connections (those whose id leaves `share` when divided by
    // `shares`) match their limit on unacknowledged data to their peer's window
    // (ConnectionSocket::followPeerWindow); nothing of the connections changes.
    void followPeerWindows(std::size_t share, std::size_t shares);

    std::size_t connectionCount() const { return connections_.size(); }
    // Output that the peers have not taken, a frame shared by several connections counted once.
    std::size_t unsentOutputBytes() const { return memory_.bytes(); }
    // The same for one connection, what it shares counted in full.
    std::size_t unsentOutputBytes(ConnectionId id) const;
    const Connection* find(ConnectionId id) const;
    bool hasPendingWork() const { return !slices_.empty() || !retired_.empty(); }
    // Called each time a connection is destroyed (a listener out of descriptors may retry).
    void onDestroyed(std::function<void()> callback) { onDestroyed_ = std::move(callback); }

    // RelayActions
    void write(ConnectionId connection, std::string_view bytes) override;
    void writeShared(ConnectionId connection, const SharedBytes& bytes) override;
    void close(ConnectionId connection) override;
    void destroy(ConnectionId connection) override;
    void log(std::string_view line) override;
    void logEvent(const TechnicianEvent& event) override;
    void stateChanged() override;

  private:
    Connection* find(ConnectionId id);
    ConnectionFacts factsOf(const Connection& connection) const;
    // Marks the connection to be settled before the current event ends.
    void touch(Connection& connection);
    void settleTouched();
    // Lists the connection to be flushed when the pass ends.
    void offerAtPassEnd(Connection& connection);
    void askForPassEnd();
    // The one place that acts on planFor().
    void settle(Connection& connection);
    void readOnce(Connection& connection);
    void readAndDrop(Connection& connection);
    // After a read that took `got` bytes: whether input may still wait.
    bool mayReadOn(Connection& connection, std::size_t got);
    void serveSlice(ConnectionId id);
    void askForSlice(ConnectionId id);
    void reportEnd(Connection& connection);
    void startClosing(Connection& connection, Clock::time_point deadline);
    void flush(Connection& connection);
    void afterQueued(Connection& connection);
    void keepOutputWithinBudget();
    void cutOff(Connection& connection, std::string_view reason);
    // Throws the connection's queued output away, counted for its line.
    void dropOutput(Connection& connection, std::string_view reason);
    // The connection leaves the table when the loop comes round; the relay hears of its end.
    void retire(Connection& connection);
    // Takes a connection about to be destroyed off the lists of the event and the pass.
    void forget(Connection& connection);
    void destroyRetired();
    void postPendingWork();
    std::string terminalOf(const Connection& connection) const;
    // A line about what the peer caused, limited per address by the relay.
    void logAboutPeer(const Connection& connection, std::string_view line);

    TransportHost& host_;
    RelayEvents& relay_;
    OutputLimits limits_;
    OutputBudget budget_;
    OutputMemory memory_;
    std::unordered_map<ConnectionId, std::unique_ptr<Connection>> connections_;
    ConnectionId nextConnection_ = 1;
    std::vector<char> readBuffer_;
    // Listed until settled before the event ends, and until flushed when the pass ends; a
    // connection leaves both lists before it is destroyed.
    std::vector<Connection*> touched_;
    std::vector<Connection*> offers_;
    std::deque<ConnectionId> slices_;  // waiting for their slice, in order
    std::unordered_set<ConnectionId> sliceSet_;
    std::unordered_set<ConnectionId> closing_;  // watched for their deadline
    std::vector<ConnectionId> retired_;         // destroyed when the loop comes round
    // Output thrown away per connection, and why, for the one line when it is destroyed.
    struct Dropped {
        std::size_t bytes = 0;
        std::string reason;
    };
    std::unordered_map<ConnectionId, Dropped> dropped_;
    std::function<void()> onDestroyed_;
    std::uint32_t eventNumber_ = 0;  // counts the events from outside, for the reads per event
    bool settling_ = false;
    bool workPosted_ = false;
    bool passEndAsked_ = false;
    int eventsInPass_ = 0;
};

}  // namespace orvo
