#include "server/relay_server.h"

#include <utility>

#include "server/date_time.h"
#include "server/fair_cut.h"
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

RelayServer::RelayServer(RelayActions& actions, PClient& clients, RelayLimits limits)
    : actions_(actions),
      clients_(clients),
      limits_(limits),
      reader_(std::make_unique<JsonReader>()),
      peerLines_(limits.peerLinesPerAddress, limits.peerLinesInAll) {}

RelayServer::~RelayServer() = default;

void RelayServer::connectionOpened(ConnectionId connection, std::string_view peerAddress,
                                   std::uint16_t peerPort) {
    Connection& state = connections_.try_emplace(connection, spareBlock_).first->second;
    state.peer.assign(peerAddress, peerPort);
    state.openedAt = Clock::now();
    line_.assign("새 연결 ").append(state.peer.text());
    logAboutPeer(connection, line_);
    if (knownDevices_ && tooManyUnregistered(state)) {
        line_.assign("같은 주소에서 등록하지 않은 연결이 너무 많아 닫음 (")
            .append(std::to_string(limits_.unregisteredPerAddress))
            .append("개): ")
            .append(state.peer.text());
        logAboutPeer(connection, line_);
        closeConnection(connection, true);
    } else {
        recountUnregistered(connection, state);
    }
    endEvent();
}

void RelayServer::bytesReceived(ConnectionId connection, std::string_view bytes) {
    Connection& state = connections_.try_emplace(connection, spareBlock_).first->second;
    if (state.closed) return;  // the server is done with this connection's data
    state.buffer.append(bytes);
    recountIncomplete(state);
    state.lastByteAt = Clock::now();
    // New bytes wait behind the messages of an unfinished slice.
    if (!state.unhandled) handleSlice(connection, state);
    endEvent();
}

bool RelayServer::hasUnhandledMessages(ConnectionId connection) const {
    // Asked several times per event for every connection; nearly always none waits.
    if (waitingSlices_ == 0) return false;
    const auto found = connections_.find(connection);
    return found != connections_.end() && found->second.unhandled && !found->second.closed;
}

void RelayServer::handleMoreMessages(ConnectionId connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end() || found->second.closed || !found->second.unhandled) return;
    handleSlice(connection, found->second);
    endEvent();
}

void RelayServer::handleSlice(ConnectionId connection, Connection& state) {
    sliceWork_ = 0;
    sliceOutput_ = 0;
    slicing_ = connection;
    bool handledAny = false;
    bool stopped = false;
    bool paused = false;
    state.buffer.takeMessages([&](std::string_view piece, std::string_view frame) {
        handledAny = true;
        ++sliceWork_;
        // A refused duplicate registration, or the connection closed or cut off meanwhile, ends
        // the handling of this connection's data.
        if (handleMessage(connection, piece, frame) == Next::stop || state.closed) {
            stopped = true;
            return AfterMessage::discard;
        }
        // Announcements leave at the end of the slice and count as its work.
        if (sliceWork_ + pendingAnnouncements_.size() >= limits_.workPerSlice ||
            sliceOutput_ >= limits_.outputPerSlice) {
            paused = true;
            return AfterMessage::pause;
        }
        return AfterMessage::next;
    });
    slicing_ = 0;
    recountIncomplete(state);
    markUnhandled(state, paused && !state.closed);
    if (stopped) return;
    if (state.buffer.incompleteSize() > maxIncompleteMessageOf(connection)) {
        line_.assign("메시지가 너무 큼 (")
            .append(std::to_string(state.buffer.incompleteSize()))
            .append(" 바이트, 종료 표시 없음)");
        cutIncomplete(connection, line_);
    }
    keepIncompleteWithinBudget();
    if (handledAny) redraw();
}

void RelayServer::markUnhandled(Connection& state, bool unhandled) {
    if (unhandled == state.unhandled) return;
    unhandled ? ++waitingSlices_ : --waitingSlices_;
    state.unhandled = unhandled;
}

void RelayServer::cutIncomplete(ConnectionId connection, std::string_view reason) {
    const auto found = connections_.find(connection);
    const std::string_view address =
        found == connections_.end() ? std::string_view("?") : addressOf(found->second);
    logCutOff(connection, address, reason, describeTerminal(connection));
    closeConnection(connection, true);
}

void RelayServer::logCutOff(ConnectionId connection, std::string_view peerAddress,
                            std::string_view reason, std::string_view terminal) {
    if (!admitsLineAbout(peerAddress)) return;
    TechnicianEvent event{TechnicianEventKind::terminalCutOff,
                          std::string(reason).append(" - 연결 종료: ").append(terminal),
                          {}};
    event.with(event_field::terminalAddress, std::string(peerAddress));
    if (const Client* client = clients_.find(connection))
        event.with(event_field::productCode, client->productCode)
            .with(event_field::deviceId, client->deviceId);
    event.with(event_field::reason, std::string(reason));
    actions_.logEvent(event);
}

std::size_t RelayServer::maxIncompleteMessageOf(ConnectionId connection) const {
    if (knownDevices_ && clients_.find(connection) == nullptr)
        return std::min(limits_.unregisteredIncompleteMessage, limits_.maxIncompleteMessage);
    return limits_.maxIncompleteMessage;
}

void RelayServer::recountIncomplete(Connection& state) {
    incompleteBytes_ -= state.countedIncomplete;
    state.countedIncomplete = state.buffer.incompleteSize();
    incompleteBytes_ += state.countedIncomplete;
}

void RelayServer::readingChanged(ConnectionId connection, bool reading, Clock::time_point now) {
    const auto found = connections_.find(connection);
    if (found == connections_.end() || found->second.reading == reading) return;
    Connection& state = found->second;
    state.reading = reading;
    if (!reading) {
        state.heldSince = now;
    } else {
        state.lastByteAt += now - state.heldSince;
    }
}

void RelayServer::stopHandling(ConnectionId connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    Connection& state = found->second;
    if (state.unhandled && !state.closed) {
        // Its own string: the transport may call this from within an action, while line_ holds
        // a line being composed.
        const std::size_t waiting = state.buffer.size() - state.buffer.incompleteSize();
        logAboutPeer(connection, "처리하지 못한 메시지 버림 (" + std::to_string(waiting) +
                                     " 바이트): " + describeTerminal(connection));
    }
    state.closed = true;
    markUnhandled(state, false);
    recountUnregistered(connection, state);
    // A slice in progress drops the buffer itself, after its current message.
    if (connection == slicing_) return;
    state.buffer.discard();
    recountIncomplete(state);
}

void RelayServer::keepIncompleteWithinBudget() {
    while (incompleteBytes_ > limits_.incompleteBudget) {
        FairCut<std::string_view, ConnectionId> cut;
        for (const auto& [connection, state] : connections_)
            cut.add(addressOf(state), state.countedIncomplete, connection);
        const auto chosen = cut.choice();
        if (!chosen) return;
        const std::string reason =
            "미완성 메시지 총량 초과 (전체 " + std::to_string(incompleteBytes_) + " 바이트, 한도 " +
            std::to_string(limits_.incompleteBudget) + " 바이트, 이 주소 " +
            std::to_string(chosen->addressTotal) + " 바이트, 이 연결 " +
            std::to_string(connections_.at(chosen->holder).countedIncomplete) + " 바이트)";
        cutIncomplete(chosen->holder, reason);
    }
}

void RelayServer::tick(Clock::time_point now) {
    reportLeftOutLines(now);
    dropStalledMessages(now);
    if (knownDevices_) closeUnregisteredPastDeadline(now);
    endEvent();
}

void RelayServer::dropStalledMessages(Clock::time_point now) {
    for (auto& [connection, state] : connections_) {
        if (state.closed || state.unhandled || !state.reading || state.buffer.incompleteSize() == 0)
            continue;
        const auto silent = now - state.lastByteAt;
        if (silent < limits_.incompleteStallTimeout) continue;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(silent).count();
        const std::string reason = "미완성 메시지가 " + std::to_string(seconds) + "초 동안 멈춤 (" +
                                   std::to_string(state.buffer.incompleteSize()) + " 바이트)";
        cutIncomplete(connection, reason);
    }
}

std::string RelayServer::describeTerminal(ConnectionId connection) const {
    const auto found = connections_.find(connection);
    std::string text(found == connections_.end() ? "?" : found->second.peer.text());
    if (const Client* client = clients_.find(connection))
        text.append(" (")
            .append(client->productCode)
            .append(" ")
            .append(client->deviceId)
            .append(")");
    return text;
}

RelayServer::Next RelayServer::handleMessage(ConnectionId connection, std::string_view piece,
                                             std::string_view frame) {
    if (isBlank(piece)) return Next::proceed;
    // The parse validates UTF-8 as well, so the separate check is needed only to tell the two
    // failures apart.
    const auto parsed = reader_->parse(piece);
    if (parsed.error()) {
        if (!isValidUtf8(piece)) {
            logAboutPeer(connection, "onError 연결 해제");
            redraw();
            return Next::proceed;
        }
        line_.assign("JSON 파싱 오류: ").append(simdjson::error_message(parsed.error()));
        logAboutPeer(connection, line_);
        return Next::proceed;
    }
    const simdjson::dom::element value = parsed.value_unsafe();
    if (!value.is_object()) {
        logUnhandled(connection, "메시지가 JSON 객체가 아님");
        return Next::proceed;
    }
    const MsgHeaderParse header = parseMsgHeader(value.get_object().value_unsafe());
    if (!header.ok()) {
        line_.assign("\"").append(header.wrongTypeKey).append("\" 값의 형식이 잘못됨");
        logUnhandled(connection, line_);
        return Next::proceed;
    }
    if (keepsTooLongText(header.header, connection)) return Next::proceed;
    if (header.header.cmd == "register_client") return registerClient(header.header, connection);
    if (knownDevices_ && !admitsMessage(header.header, connection)) return Next::proceed;
    dispatchMessage(header.header, frame, connection);
    return Next::proceed;
}

bool RelayServer::keepsTooLongText(const MsgHeaderView& header, ConnectionId connection) {
    if (header.cmd != "register_client" && header.cmd != "change_business_status") return false;
    const std::pair<std::string_view, const std::optional<std::string_view>*> kept[] = {
        {"from_device_id", &header.fromDeviceId},
        {"business_status", &header.businessStatus},
        {"sales_date", &header.salesDate},
    };
    for (const auto& [key, value] : kept) {
        if (!*value || (*value)->size() <= limits_.maxKeptText) continue;
        line_.assign("\"")
            .append(key)
            .append("\" 값이 너무 김 (")
            .append(std::to_string((*value)->size()))
            .append(" 바이트, 한도 ")
            .append(std::to_string(limits_.maxKeptText))
            .append(" 바이트)");
        logUnhandled(connection, line_);
        return true;
    }
    return false;
}

void RelayServer::logUnhandled(ConnectionId connection, std::string_view what) {
    std::string line("처리되지 않은 오류: ");
    line.append(what);
    logAboutPeer(connection, line);
}

void RelayServer::connectionError(ConnectionId connection) {
    logAboutPeer(connection, "onError 연결 해제");
    redraw();
    endEvent();
}

void RelayServer::connectionEnded(ConnectionId connection) {
    const Client* registered = clients_.find(connection);
    const std::optional<TerminalName> mainPos =
        registered && registered->productCode == product::mainPos
            ? std::optional(nameOf(connection))
            : std::nullopt;
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        const std::size_t tail = found->second.buffer.incompleteSize();
        // What the terminal sent without finishing it cannot be handled: the line says so.
        if (tail > 0 && !found->second.closed) {
            line_.assign("연결 종료로 미완성 메시지 버림 (")
                .append(std::to_string(tail))
                .append(" 바이트): ")
                .append(describeTerminal(connection));
            logAboutPeer(connection, line_);
        }
        incompleteBytes_ -= found->second.countedIncomplete;
        markUnhandled(found->second, false);
        found->second.closed = true;
        recountUnregistered(connection, found->second);
        connections_.erase(found);
    }
    if (const Client* departed = clients_.find(connection)) {
        MsgHeader entry;
        entry.cmd = "abnormal_shutdown";
        entry.fromProductCode = departed->productCode;
        entry.fromDeviceId = departed->deviceId;
        entry.toProductCode = "";
        entry.messageId = "";
        entry.messageDt = formatDateTime();
        trafficLog_.recordEntry(std::move(entry));
        clients_.removeClient(connection);
        if (mainPos) mainPosGone(*mainPos);
        redraw();
    }
    endEvent();
}

void RelayServer::heartbeat() {
    // One copy for every terminal: the queues of a large store would otherwise hold one each.
    const SharedBytes frame = std::make_shared<const std::string>(kHeartbeatFrame);
    for (const auto& [order, entry] : clients_.all()) {
        line_.assign("연결제품코드: ").append(entry->client.productCode);
        log(line_);
        if (!sendShared(entry->connection, frame)) log("heartbeat 오류발생");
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
    ++sliceWork_;
    sliceOutput_ += bytes.size();
    actions_.write(connection, bytes);
    return true;
}

bool RelayServer::sendShared(ConnectionId connection, const SharedBytes& bytes) {
    const auto found = connections_.find(connection);
    if (found == connections_.end() || found->second.closed) return false;
    ++sliceWork_;
    sliceOutput_ += bytes->size();
    actions_.writeShared(connection, bytes);
    return true;
}

void RelayServer::closeConnection(ConnectionId connection, bool destroy) {
    const auto found = connections_.find(connection);
    if (found == connections_.end() || found->second.closed) return;
    stopHandling(connection);
    if (destroy) {
        actions_.destroy(connection);
    } else {
        actions_.close(connection);
    }
}

void RelayServer::logAboutPeer(std::string_view peerAddress, std::string_view line) {
    if (admitsLineAbout(peerAddress)) log(line);
}

bool RelayServer::admitsLineAbout(std::string_view peerAddress) {
    const auto now = Clock::now();
    reportLeftOutLines(now);
    return peerLines_.admit(peerAddress, now);
}

void RelayServer::logAboutPeer(ConnectionId connection, std::string_view line) {
    const auto found = connections_.find(connection);
    logAboutPeer(found == connections_.end() ? std::string_view("?") : addressOf(found->second),
                 line);
}

void RelayServer::reportLeftOutLines(Clock::time_point now) {
    for (const std::string& summary : peerLines_.endWindowIfDue(now)) log(summary);
}

std::string_view RelayServer::addressOf(const Connection& state) {
    return state.peer.address();
}

void RelayServer::endEvent() {
    reader_->releaseLargeParser();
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
