#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/client_registry.h"
#include "server/msg_header.h"
#include "server/receive_buffer.h"
#include "server/relay_actions.h"
#include "server/traffic_log.h"

namespace orvo {

enum class ServerStatus { on, off };

// "ServerStatus.on" / "ServerStatus.off"
std::string_view toString(ServerStatus status);

class JsonReader;
struct RelayRule;

// The relay server without I/O: fed with connection events, it answers with actions. Every
// event is handled to completion; the main POS announcements it starts leave at the end of
// the event, and listeners hear of a state change at most once per event.
class RelayServer {
  public:
    // An incomplete message larger than this closes its connection.
    static constexpr std::size_t kMaxIncompleteMessage = 32u << 20;

    RelayServer(RelayActions& actions, PClient& clients);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Transport events.
    void connectionOpened(ConnectionId connection, std::string_view peerAddress,
                          std::uint16_t peerPort);
    void bytesReceived(ConnectionId connection, std::string_view bytes);
    void connectionError(ConnectionId connection);
    void connectionEnded(ConnectionId connection);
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

    ServerStatus serverStatus() const { return serverStatus_; }
    const std::string& businessStatus() const { return businessStatus_; }
    const std::string& salesDate() const { return salesDate_; }
    const TrafficLog& trafficLog() const { return trafficLog_; }
    const PClient& clients() const { return clients_; }

  private:
    struct Connection {
        ReceiveBuffer buffer;
        bool closed = false;  // the server closed or destroyed it; writes fail at once
    };
    struct Announcement {
        ConnectionId connection;
        std::string productCode;
        std::string deviceId;
        int status;
    };
    // Handling of one message: go on with the next piece, or drop the connection's data.
    enum class Next { proceed, stop };

    // framing
    Next handleMessage(ConnectionId connection, std::string_view piece, std::string_view frame);
    void logUnhandled(std::string_view what);

    // registration
    Next registerClient(const MsgHeaderView& header, ConnectionId connection);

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
    void mainPosRegistered(const MsgHeaderView& header);
    void mainPosGone();
    void startMainPosAnnouncement(int status);

    // output
    bool send(ConnectionId connection, std::string_view bytes);
    void closeConnection(ConnectionId connection, bool destroy);
    void log(std::string_view line) { actions_.log(line); }
    void redraw() { stateDirty_ = true; }
    void endEvent();

    RelayActions& actions_;
    PClient& clients_;
    std::unique_ptr<JsonReader> reader_;
    std::unordered_map<ConnectionId, Connection> connections_;
    TrafficLog trafficLog_;
    ServerStatus serverStatus_ = ServerStatus::off;
    std::string businessStatus_ = "CLOSE";
    std::string salesDate_;
    std::vector<Announcement> pendingAnnouncements_;
    std::vector<const RegistryEntry*> receivers_;  // reused by every relay
    std::string line_;                             // reused for composed log lines
    bool stateDirty_ = false;
};

}  // namespace orvo
