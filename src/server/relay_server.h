#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/client_registry.h"
#include "server/known_devices.h"
#include "server/msg_header.h"
#include "server/peer_line_limit.h"
#include "server/peer_text.h"
#include "server/receive_buffer.h"
#include "server/relay_actions.h"
#include "server/relay_events.h"
#include "server/relay_limits.h"
#include "server/traffic_log.h"

namespace orvo {

enum class ServerStatus { on, off };

// "ServerStatus.on" / "ServerStatus.off"
std::string_view toString(ServerStatus status);

class JsonReader;
struct RelayRule;

// A device whose registration was refused because it is not on the store's list.
struct WaitingDevice {
    std::string productCode;
    std::string deviceId;
    std::string peer;           // "address:port" of its latest try
    std::string lastRefusedAt;  // "yyyy-MM-dd HH:mm:ss"
    std::uint64_t sequence;     // grows with every device that starts waiting
};

// The relay server without I/O: fed with connection events, it answers with actions. Every
// event is handled to completion; the main POS announcements it starts leave at the end of
// the event, and listeners hear of a state change at most once per event. A connection's
// messages are handled in bounded slices (RelayLimits::workPerSlice): what a slice leaves
// waits, in order, for handleMoreMessages, so that the transport can serve others in between.
class RelayServer final : public RelayEvents {
  public:
    using Clock = std::chrono::steady_clock;
    // Frames at least this large are stored once and shared by their receivers.
    static constexpr std::size_t kShareFramesFrom = 16 * 1024;
    // A frame quoted in a diagnostic line is cut after this many bytes.
    static constexpr std::size_t kQuotedFrameLength = 200;

    RelayServer(RelayActions& actions, PClient& clients, RelayLimits limits = {});
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Transport events (RelayEvents).
    void connectionOpened(ConnectionId connection, std::string_view peerAddress,
                          std::uint16_t peerPort) override;
    void bytesReceived(ConnectionId connection, std::string_view bytes) override;
    bool hasUnhandledMessages(ConnectionId connection) const override;
    void handleMoreMessages(ConnectionId connection) override;
    void readingChanged(ConnectionId connection, bool reading, Clock::time_point now) override;
    void connectionError(ConnectionId connection) override;
    // Complete messages that still waited for their slice are dropped with a line.
    void stopHandling(ConnectionId connection) override;
    void connectionEnded(ConnectionId connection) override;
    // A line about what a peer caused, limited per peer address like the relay's own.
    void logAboutPeer(std::string_view peerAddress, std::string_view line) override;
    void logCutOff(ConnectionId connection, std::string_view peerAddress, std::string_view reason,
                   std::string_view terminal) override;
    // What comes due with time: incomplete messages that received no byte for the stall timeout
    // while their connection was read are dropped with their connection; with the store's list
    // on, connections that have not registered by the registration deadline are closed; the
    // lines a window of the line limit left out are told once it has ended.
    void tick(Clock::time_point now);
    void heartbeat();
    void serverStarted();
    // Closes the registered connections, empties the registry and turns the status off.
    // Unregistered connections stay open and are still served.
    void serverStopped();

    // Operator actions.
    void clearTrafficLog();
    // Orders one terminal to restart its application: written straight to its connection,
    // never relayed and never entered in the traffic log.
    void sendRestartApp(ConnectionId connection, const Client& client);

    // Store terminals only. With a list, a registration is accepted only for a pair on it, and
    // messages are handled only from connections registered with such a pair, and only when
    // their sender fields equal that registration; registered terminals not on the list are
    // closed. Without a list every terminal is admitted, as the protocol has it.
    void admitKnownDevicesOnly(KnownDevices devices);
    void admitEveryone();
    // nullptr while every terminal is admitted.
    const KnownDevices* knownDevices() const { return knownDevices_ ? &*knownDevices_ : nullptr; }
    // The devices refused while the list was on that may be waiting for approval, each once,
    // oldest first (at most kMaxWaitingDevices). A list that holds a pair, or its rejection,
    // takes it off; a rejected pair is not offered again while the program runs.
    static constexpr std::size_t kMaxWaitingDevices = 64;
    const std::vector<WaitingDevice>& waitingDevices() const { return waitingDevices_; }
    void rejectWaitingDevice(std::string_view productCode, std::string_view deviceId);

    // The terminal behind a connection as an operator finds it: "address:port", followed by
    // "product_code device_id" in parentheses once registered.
    std::string describeTerminal(ConnectionId connection) const override;
    // Bytes held in incomplete messages across all connections (complete messages that wait
    // for their slice not counted).
    std::size_t incompleteBytes() const { return incompleteBytes_; }
    const RelayLimits& limits() const { return limits_; }

    ServerStatus serverStatus() const { return serverStatus_; }
    const std::string& businessStatus() const { return businessStatus_; }
    const std::string& salesDate() const { return salesDate_; }
    const TrafficLog& trafficLog() const { return trafficLog_; }
    const PClient& clients() const { return clients_; }

  private:
    struct Connection {
        explicit Connection(SpareBlock& spare) : buffer(spare) {}

        ReceiveBuffer buffer;
        PeerText peer;
        Clock::time_point lastByteAt;  // when the incomplete message last grew
        Clock::time_point heldSince;   // when the transport stopped reading it
        Clock::time_point openedAt;
        bool reading = true;               // time not read does not count as a stall
        bool closed = false;               // the server closed or destroyed it; writes fail at once
        bool unhandled = false;            // complete messages wait for the next slice
        bool countedUnregistered = false;  // counted in unregisteredByAddress_
        std::size_t countedIncomplete = 0;  // its share of incompleteBytes_
    };
    struct Announcement {
        ConnectionId connection;
        std::string productCode;
        std::string deviceId;
        int status;
    };
    // A registered terminal as lines and events name it, taken while its connection is known.
    struct TerminalName {
        std::string address;
        std::string terminal;  // describeTerminal()
        std::string deviceId;
    };
    // Handling of one message: go on with the next piece, or drop the connection's data.
    enum class Next { proceed, stop };

    // framing and budgets
    void handleSlice(ConnectionId connection, Connection& state);
    // Sets whether complete messages of the connection wait for their slice, and counts them.
    void markUnhandled(Connection& state, bool unhandled);
    Next handleMessage(ConnectionId connection, std::string_view piece, std::string_view frame);
    // Drops the connection's incomplete message and destroys the connection, with a line that
    // names the terminal and the reason.
    void cutIncomplete(ConnectionId connection, std::string_view reason);
    void keepIncompleteWithinBudget();
    void recountIncomplete(Connection& state);
    std::size_t maxIncompleteMessageOf(ConnectionId connection) const;
    void dropStalledMessages(Clock::time_point now);
    bool keepsTooLongText(const MsgHeaderView& header, ConnectionId connection);
    void logUnhandled(ConnectionId connection, std::string_view what);

    // registration
    Next registerClient(const MsgHeaderView& header, ConnectionId connection);

    // store terminals only
    bool admitsRegistration(const MsgHeaderView& header) const;
    Next refuseRegistration(const MsgHeaderView& header, ConnectionId connection);
    // Whether the message comes from a connection registered with an approved pair and names
    // that registration as its sender; writes the line for one that does not.
    bool admitsMessage(const MsgHeaderView& header, ConnectionId connection);
    void offerForApproval(std::string_view productCode, std::string_view deviceId,
                          const std::string& peer);
    // Whether the newcomer must leave the registered connection alone: the list is on and the
    // pair is registered on a live connection from another address.
    bool keepsItsPlace(ConnectionId registered, ConnectionId newcomer) const;
    Next refuseTakingPlace(const MsgHeaderView& header, ConnectionId registered,
                           ConnectionId newcomer);
    // Connections that are open and not registered, counted per peer address, for the bound the
    // store's list sets on them.
    void recountUnregistered(ConnectionId connection, Connection& state);
    bool tooManyUnregistered(const Connection& state) const;
    void closeUnregisteredPastDeadline(Clock::time_point now);

    // relay rules
    void dispatchMessage(const MsgHeaderView& header, std::string_view frame,
                         ConnectionId connection);
    void relay(const RelayRule& rule, const MsgHeaderView& header, std::string_view frame);
    void collectReceivers(const RelayRule& rule, const MsgHeaderView& header);

    // server-answered requests and business status
    bool answerRequest(const MsgHeaderView& header, ConnectionId connection);
    void getMainPos(const MsgHeaderView& header, ConnectionId connection);
    void getBusinessStatus(const MsgHeaderView& header, ConnectionId connection);
    void changeBusinessStatus(const MsgHeaderView& header, ConnectionId connection);
    void getClientList(const MsgHeaderView& header, ConnectionId connection);
    void mainPosRegistered(const MsgHeaderView& header, ConnectionId connection);
    TerminalName nameOf(ConnectionId connection) const;
    // After the main POS has left the registry.
    void mainPosGone(const TerminalName& departed);
    void logMainPosEvent(TechnicianEventKind kind, std::string line, const TerminalName& main);
    void startMainPosAnnouncement(int status);

    // output
    bool send(ConnectionId connection, std::string_view bytes);
    bool sendShared(ConnectionId connection, const SharedBytes& bytes);
    void closeConnection(ConnectionId connection, bool destroy);
    void log(std::string_view line) { actions_.log(line); }
    // A line that the peer's bad input or churn causes: limited per peer address.
    void logAboutPeer(ConnectionId connection, std::string_view line);
    // Whether a line about the peer address may be written now (the per-address line limit).
    bool admitsLineAbout(std::string_view peerAddress);
    void reportLeftOutLines(Clock::time_point now);
    static std::string_view addressOf(const Connection& state);
    void redraw() { stateDirty_ = true; }
    void endEvent();

    RelayActions& actions_;
    PClient& clients_;
    RelayLimits limits_;
    std::unique_ptr<JsonReader> reader_;
    SpareBlock spareBlock_;  // for the receive buffers, which do not outlive it
    std::unordered_map<ConnectionId, Connection> connections_;
    TrafficLog trafficLog_;
    ServerStatus serverStatus_ = ServerStatus::off;
    std::string businessStatus_ = "CLOSE";
    std::string salesDate_;
    std::vector<Announcement> pendingAnnouncements_;
    std::optional<KnownDevices> knownDevices_;
    std::vector<WaitingDevice> waitingDevices_;
    KnownDevices rejectedDevices_;  // this run only
    std::uint64_t nextWaitingSequence_ = 1;
    PeerLineLimit peerLines_;
    std::unordered_map<std::string, std::size_t> unregisteredByAddress_;
    std::vector<const RegistryEntry*> receivers_;  // reused by every relay
    std::string line_;                             // reused for composed log lines
    // A relayed message's line, written once per receiver: apart from line_, which the sends
    // between may use for lines of their own.
    std::string receiverLine_;
    std::size_t incompleteBytes_ = 0;  // in all receive buffers
    std::size_t waitingSlices_ = 0;    // connections marked unhandled
    std::size_t sliceWork_ = 0;        // done in the current slice
    std::size_t sliceOutput_ = 0;      // bytes written in the current slice
    ConnectionId slicing_ = 0;         // whose slice runs, 0 between slices
    bool stateDirty_ = false;
    // The last main POS left while others stayed: its return is told.
    bool mainPosMissing_ = false;
};

}  // namespace orvo
