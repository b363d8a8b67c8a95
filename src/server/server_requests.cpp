#include <utility>

#include "server/product_codes.h"
#include "server/relay_server.h"
#include "server/reply_envelope.h"

namespace orvo {
namespace {

// Upper-cases the ASCII letters; other characters stay as they are.
std::string toUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

}  // namespace

bool RelayServer::answerRequest(const MsgHeaderView& header, ConnectionId connection) {
    const std::string_view cmd = *header.cmd;
    if (cmd == "get_main_pos") {
        getMainPos(header, connection);
    } else if (cmd == "get_business_status") {
        getBusinessStatus(header, connection);
    } else if (cmd == "change_business_status") {
        changeBusinessStatus(header, connection);
    } else if (cmd == "get_client_list") {
        getClientList(header, connection);
    } else {
        return false;
    }
    return true;
}

void RelayServer::getMainPos(const MsgHeaderView& header, ConnectionId connection) {
    log(">>> get_main_pos 수신");
    const bool found = clients_.getClientCount(product::mainPos) > 0 ||
                       clients_.getClientCount(product::miniPos) > 0;
    const auto reply = replyEnvelope("ack_get_main_pos", header.messageId, header.fromProductCode,
                                     header.fromDeviceId,
                                     found ? "메인포스(또는 미니포스)를 찾았습니다."
                                           : "메인포스(또는 미니포스)를 찾을 수 없습니다.",
                                     found ? 200 : 300);
    send(connection, toWireFrame(reply));
}

void RelayServer::getBusinessStatus(const MsgHeaderView& header, ConnectionId connection) {
    log("영업상태 요청 - get_business_status");
    auto reply = replyEnvelope("ack_get_business_status", header.messageId, header.fromProductCode,
                               header.fromDeviceId, "영업상태 반환", 200);
    reply["business_status"] = businessStatus_;
    reply["sales_date"] = salesDate_;
    send(connection, toWireFrame(reply));
}

void RelayServer::changeBusinessStatus(const MsgHeaderView& header, ConnectionId connection) {
    log("영업상태변경 - change_business_status");
    if (header.fromProductCode == product::mainPos) {
        businessStatus_ = header.businessStatus ? toUpperAscii(*header.businessStatus) : "CLOSE";
        salesDate_ = header.salesDate.value_or("");
        redraw();
    }
    for (const auto& [order, entry] : clients_.all()) {
        const Client& client = entry->client;
        if (client.productCode == product::mainPos) continue;
        auto broadcast = replyEnvelope("ack_get_business_status", header.messageId,
                                       client.productCode, client.deviceId, std::nullopt, 200);
        broadcast["business_status"] = businessStatus_;
        broadcast["sales_date"] = salesDate_;
        send(entry->connection, toWireFrame(broadcast));
    }
    send(connection, toWireFrame(replyEnvelope("ack_change_business_status", header.messageId,
                                               header.fromProductCode, header.fromDeviceId,
                                               "ack_change_business_status success", 200)));
    redraw();
}

void RelayServer::getClientList(const MsgHeaderView& header, ConnectionId connection) {
    log("클라이언트 리스트 요청 - get_client_list");
    auto clients = nlohmann::ordered_json::array();
    for (const auto& [order, entry] : clients_.all()) {
        nlohmann::ordered_json item;
        item["product_code"] = entry->client.productCode;
        item["device_id"] = entry->client.deviceId;
        clients.push_back(std::move(item));
    }
    auto reply = replyEnvelope("ack_get_client_list", header.messageId, header.fromProductCode,
                               header.fromDeviceId, "현재 접속중인 클라이언트 리스트 반환", 200);
    reply["clients"] = std::move(clients);
    send(connection, toWireFrame(reply));
}

void RelayServer::mainPosRegistered(const MsgHeaderView& header, ConnectionId connection) {
    businessStatus_ = "OPEN";
    salesDate_ = header.salesDate.value_or("");
    redraw();
    startMainPosAnnouncement(200);
    if (!std::exchange(mainPosMissing_, false)) return;
    const TerminalName back = nameOf(connection);
    if (!admitsLineAbout(back.address)) return;
    logMainPosEvent(TechnicianEventKind::mainPosBack, "메인포스 다시 연결됨: " + back.terminal,
                    back);
}

void RelayServer::mainPosGone(const TerminalName& departed) {
    startMainPosAnnouncement(300);
    // Only the last one leaving matters, and only to the terminals that stay.
    if (clients_.getClientCount(product::mainPos) > 0 || clients_.size() == 0) return;
    mainPosMissing_ = true;
    if (!admitsLineAbout(departed.address)) return;
    logMainPosEvent(TechnicianEventKind::mainPosGone,
                    "마지막 메인포스 연결 끊김 (메인포스 없이 남은 단말 " +
                        std::to_string(clients_.size()) + "개): " + departed.terminal,
                    departed);
}

RelayServer::TerminalName RelayServer::nameOf(ConnectionId connection) const {
    const auto found = connections_.find(connection);
    const Client* client = clients_.find(connection);
    return {
        std::string(found == connections_.end() ? std::string_view("?") : addressOf(found->second)),
        describeTerminal(connection), client ? client->deviceId : std::string()};
}

void RelayServer::logMainPosEvent(TechnicianEventKind kind, std::string line,
                                  const TerminalName& main) {
    TechnicianEvent event{kind, std::move(line), {}};
    event.with(event_field::terminalAddress, main.address)
        .with(event_field::productCode, std::string(product::mainPos))
        .with(event_field::deviceId, main.deviceId);
    actions_.logEvent(event);
}

void RelayServer::startMainPosAnnouncement(int status) {
    // The receivers are the clients registered now; the messages leave at the end of the event.
    for (const auto& [order, entry] : clients_.all()) {
        if (entry->client.productCode == product::mainPos) continue;
        pendingAnnouncements_.push_back(
            {entry->connection, entry->client.productCode, entry->client.deviceId, status});
    }
}

}  // namespace orvo
