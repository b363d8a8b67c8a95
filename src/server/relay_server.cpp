#include "server/relay_server.h"

#include <utility>

#include "server/date_time.h"
#include "server/json_reader.h"
#include "server/message_id.h"
#include "server/piece_text.h"
#include "server/product_codes.h"
#include "server/reply_envelope.h"

namespace orvo {
namespace {

constexpr std::string_view kHeartbeatFrame = "{\"cmd\":\"heartbeat\"}^EOM^";

}  // namespace

std::string_view toString(ServerStatus status) {
    return status == ServerStatus::on ? "ServerStatus.on" : "ServerStatus.off";
}

RelayServer::RelayServer(RelayActions& actions, PClient& clients)
    : actions_(actions), clients_(clients), reader_(std::make_unique<JsonReader>()) {}

RelayServer::~RelayServer() = default;

void RelayServer::connectionOpened(ConnectionId connection, std::string_view peerAddress,
                                   std::uint16_t peerPort) {
    connections_.try_emplace(connection);
    line_.assign("새 연결 ").append(peerAddress).append(":").append(std::to_string(peerPort));
    log(line_);
    endEvent();
}

void RelayServer::bytesReceived(ConnectionId connection, std::string_view bytes) {
    Connection& state = connections_[connection];
    if (state.closed) return;  // the server is done with this connection's data
    state.buffer.append(bytes);
    bool handledAny = false;
    bool stopped = false;
    state.buffer.takeMessages([&](std::string_view piece, std::string_view frame) {
        handledAny = true;
        stopped = handleMessage(connection, piece, frame) == Next::stop;
        return !stopped;
    });
    // A refused duplicate registration ends the handling of this connection's data.
    if (stopped) {
        endEvent();
        return;
    }
    if (state.buffer.size() > kMaxIncompleteMessage) {
        line_.assign("메시지가 너무 큼 (")
            .append(std::to_string(state.buffer.size()))
            .append(" 바이트, 종료 표시 없음) - 연결 종료");
        log(line_);
        state.buffer.discard();
        closeConnection(connection, true);
    }
    if (handledAny) redraw();
    endEvent();
}

RelayServer::Next RelayServer::handleMessage(ConnectionId connection, std::string_view piece,
                                             std::string_view frame) {
    if (isBlank(piece)) return Next::proceed;
    // The parse validates UTF-8 as well, so the separate check is needed only to tell the two
    // failures apart.
    const auto parsed = reader_->parse(piece);
    if (parsed.error()) {
        if (!isValidUtf8(piece)) {
            log("onError 연결 해제");
            redraw();
            return Next::proceed;
        }
        line_.assign("JSON 파싱 오류: ").append(simdjson::error_message(parsed.error()));
        log(line_);
        return Next::proceed;
    }
    const simdjson::dom::element value = parsed.value_unsafe();
    if (!value.is_object()) {
        logUnhandled("메시지가 JSON 객체가 아님");
        return Next::proceed;
    }
    const MsgHeaderParse header = parseMsgHeader(value.get_object().value_unsafe());
    if (!header.ok()) {
        line_.assign("\"").append(header.wrongTypeKey).append("\" 값의 형식이 잘못됨");
        logUnhandled(line_);
        return Next::proceed;
    }
    if (header.header.cmd == "register_client") return registerClient(header.header, connection);
    dispatchMessage(header.header, frame, connection);
    return Next::proceed;
}

void RelayServer::logUnhandled(std::string_view what) {
    std::string line("처리되지 않은 오류: ");
    line.append(what);
    log(line);
}

void RelayServer::connectionError(ConnectionId connection) {
    (void)connection;
    log("onError 연결 해제");
    redraw();
    endEvent();
}

void RelayServer::connectionEnded(ConnectionId connection) {
    connections_.erase(connection);
    if (const Client* departed = clients_.find(connection)) {
        MsgHeader entry;
        entry.cmd = "abnormal_shutdown";
        entry.fromProductCode = departed->productCode;
        entry.fromDeviceId = departed->deviceId;
        entry.toProductCode = "";
        entry.messageId = "";
        entry.messageDt = formatDateTime();
        const bool wasMainPos = departed->productCode == product::mainPos;
        trafficLog_.recordEntry(std::move(entry));
        clients_.removeClient(connection);
        if (wasMainPos) mainPosGone();
        redraw();
    }
    endEvent();
}

void RelayServer::heartbeat() {
    for (const auto& [order, entry] : clients_.all()) {
        line_.assign("연결제품코드: ").append(entry->client.productCode);
        log(line_);
        if (!send(entry->connection, kHeartbeatFrame)) log("heartbeat 오류발생");
    }
    endEvent();
}

void RelayServer::serverStarted() {
    serverStatus_ = ServerStatus::on;
    redraw();
    endEvent();
}

void RelayServer::serverStopped() {
    for (const auto& [order, entry] : clients_.all()) closeConnection(entry->connection, false);
    clients_.clearSilently();
    serverStatus_ = ServerStatus::off;
    redraw();
    endEvent();
}

void RelayServer::clearTrafficLog() {
    trafficLog_.clear();
    redraw();
    endEvent();
}

void RelayServer::sendRestartApp(ConnectionId connection, const Client& client) {
    log("재시작 호출");
    nlohmann::ordered_json message;
    message["cmd"] = "restart_app";
    message["message_id"] = generateMessageId();
    message["from_product_code"] = std::string(product::orderServer);
    message["to_product_code"] = client.productCode;
    message["to_device_id"] = client.deviceId;
    message["status"] = 100;
    if (!send(connection, toWireFrame(message))) log("restart_app 오류발생");
    endEvent();
}

bool RelayServer::send(ConnectionId connection, std::string_view bytes) {
    const auto found = connections_.find(connection);
    if (found == connections_.end() || found->second.closed) return false;
    actions_.write(connection, bytes);
    return true;
}

void RelayServer::closeConnection(ConnectionId connection, bool destroy) {
    const auto found = connections_.find(connection);
    if (found == connections_.end() || found->second.closed) return;
    found->second.closed = true;
    if (destroy) {
        actions_.destroy(connection);
    } else {
        actions_.close(connection);
    }
}

void RelayServer::endEvent() {
    // Announcements wait for their ids, so they leave after everything else of the event.
    for (const Announcement& announcement : std::exchange(pendingAnnouncements_, {})) {
        const auto message =
            replyEnvelope("ack_get_main_pos", generateMessageId(), announcement.productCode,
                          announcement.deviceId, std::nullopt, announcement.status);
        send(announcement.connection, toWireFrame(message));
    }
    if (std::exchange(stateDirty_, false)) actions_.stateChanged();
}

}  // namespace orvo
