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

void RelayServer::mainPosRegistered(const MsgHeaderView& header) {
    businessStatus_ = "OPEN";
    salesDate_ = header.salesDate.value_or("");
    redraw();
    startMainPosAnnouncement(200);
}

void RelayServer::mainPosGone() {
    startMainPosAnnouncement(300);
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
