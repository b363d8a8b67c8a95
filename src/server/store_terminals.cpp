// Store terminals only: which registrations and messages the relay admits while the store's list
// of approved devices is on, and the devices it offers the operator for approval.
#include <algorithm>

#include "server/date_time.h"
#include "server/piece_text.h"
#include "server/product_codes.h"
#include "server/relay_server.h"

namespace orvo {
namespace {

// Claimed values quoted in a line are cut after this many bytes.
constexpr std::size_t kQuotedValueLength = 64;

void appendValue(std::string& line, const std::optional<std::string_view>& value) {
    if (value) {
        appendQuoted(line, *value, kQuotedValueLength);
    } else {
        line.append("(없음)");
    }
}

bool samePair(const WaitingDevice& device, std::string_view productCode,
              std::string_view deviceId) {
    return device.productCode == productCode && device.deviceId == deviceId;
}

}  // namespace

void RelayServer::admitKnownDevicesOnly(KnownDevices devices) {
    knownDevices_ = std::move(devices);
    std::erase_if(waitingDevices_, [&](const WaitingDevice& device) {
        return knownDevices_->contains(device.productCode, device.deviceId);
    });
    std::vector<std::pair<ConnectionId, std::optional<TerminalName>>> unlisted;
    for (const auto& [order, entry] : clients_.all()) {
        if (knownDevices_->contains(entry->client.productCode, entry->client.deviceId)) continue;
        unlisted.emplace_back(entry->connection, entry->client.productCode == product::mainPos
                                                     ? std::optional(nameOf(entry->connection))
                                                     : std::nullopt);
    }
    for (const auto& [connection, mainPos] : unlisted) {
        log("승인 목록에 없는 장치의 연결을 닫음: " + describeTerminal(connection));
        closeConnection(connection, false);
        clients_.removeClient(connection);
        if (mainPos) mainPosGone(*mainPos);
    }
    redraw();
    endEvent();
}

void RelayServer::admitEveryone() {
    knownDevices_.reset();
    waitingDevices_.clear();
    rejectedDevices_ = {};
    redraw();
    endEvent();
}

void RelayServer::rejectWaitingDevice(std::string_view productCode, std::string_view deviceId) {
    const auto found = std::find_if(
        waitingDevices_.begin(), waitingDevices_.end(),
        [&](const WaitingDevice& device) { return samePair(device, productCode, deviceId); });
    if (found == waitingDevices_.end()) return;
    // Bounded like the waiting list: the oldest rejection is forgotten first.
    if (rejectedDevices_.size() >= 4 * kMaxWaitingDevices) {
        const KnownDevice oldest = rejectedDevices_.devices().front();
        rejectedDevices_.remove(oldest.productCode, oldest.deviceId);
    }
    rejectedDevices_.add(KnownDevice{found->productCode, found->deviceId, {}, {}});
    waitingDevices_.erase(found);
    redraw();
    endEvent();
}

bool RelayServer::admitsRegistration(const MsgHeaderView& header) const {
    return !knownDevices_ ||
           (header.fromProductCode && header.fromDeviceId &&
            knownDevices_->contains(*header.fromProductCode, *header.fromDeviceId));
}

RelayServer::Next RelayServer::refuseRegistration(const MsgHeaderView& header,
                                                  ConnectionId connection) {
    const auto found = connections_.find(connection);
    const std::string peer(found == connections_.end() ? "?" : found->second.peer.text());
    std::string line("승인되지 않은 장치의 등록 거부 (");
    appendValue(line, header.fromProductCode);
    line.append(" ");
    appendValue(line, header.fromDeviceId);
    line.append("): ").append(peer);
    logAboutPeer(connection, line);
    if (header.fromProductCode && header.fromDeviceId &&
        isStorablePair(*header.fromProductCode, *header.fromDeviceId))
        offerForApproval(*header.fromProductCode, *header.fromDeviceId, peer);
    // Refused the way a duplicate is: closed without a reply, the rest of its data dropped.
    closeConnection(connection, true);
    return Next::stop;
}

bool RelayServer::admitsMessage(const MsgHeaderView& header, ConnectionId connection) {
    const Client* client = clients_.find(connection);
    if (client && header.fromProductCode == client->productCode &&
        (!header.fromDeviceId || *header.fromDeviceId == client->deviceId))
        return true;
    std::string line = client ? "등록과 다른 장치 이름으로 보낸 메시지 버림 ("
                              : "등록되지 않은 연결의 메시지 버림 (";
    appendValue(line, header.cmd);
    if (client) {
        line.append(", from_product_code ");
        appendValue(line, header.fromProductCode);
        line.append(", from_device_id ");
        appendValue(line, header.fromDeviceId);
    }
    line.append("): ").append(describeTerminal(connection));
    logAboutPeer(connection, line);
    return false;
}

void RelayServer::offerForApproval(std::string_view productCode, std::string_view deviceId,
                                   const std::string& peer) {
    if (rejectedDevices_.contains(productCode, deviceId)) return;
    const auto found = std::find_if(
        waitingDevices_.begin(), waitingDevices_.end(),
        [&](const WaitingDevice& device) { return samePair(device, productCode, deviceId); });
    if (found != waitingDevices_.end()) {
        found->peer = peer;
        found->lastRefusedAt = formatDateTime();
    } else {
        if (waitingDevices_.size() >= kMaxWaitingDevices)
            waitingDevices_.erase(waitingDevices_.begin());
        waitingDevices_.push_back(WaitingDevice{std::string(productCode), std::string(deviceId),
                                                peer, formatDateTime(), nextWaitingSequence_++});
    }
    redraw();
}

bool RelayServer::keepsItsPlace(ConnectionId registered, ConnectionId newcomer) const {
    if (!knownDevices_ || registered == newcomer) return false;
    const auto earlier = connections_.find(registered);
    const auto later = connections_.find(newcomer);
    return earlier != connections_.end() && later != connections_.end() &&
           !earlier->second.closed && addressOf(earlier->second) != addressOf(later->second);
}

RelayServer::Next RelayServer::refuseTakingPlace(const MsgHeaderView& header,
                                                 ConnectionId registered, ConnectionId newcomer) {
    std::string line("다른 주소에서 이미 연결된 장치의 등록 거부 (");
    appendValue(line, header.fromProductCode);
    line.append(" ");
    appendValue(line, header.fromDeviceId);
    line.append("): ")
        .append(connections_.at(newcomer).peer.text())
        .append(" (연결된 곳 ")
        .append(connections_.at(registered).peer.text())
        .append(")");
    logAboutPeer(newcomer, line);
    closeConnection(newcomer, true);
    return Next::stop;
}

void RelayServer::recountUnregistered(ConnectionId connection, Connection& state) {
    const bool unregistered = !state.closed && clients_.find(connection) == nullptr;
    if (unregistered == state.countedUnregistered) return;
    state.countedUnregistered = unregistered;
    const std::string address(addressOf(state));
    if (unregistered) {
        ++unregisteredByAddress_[address];
    } else if (const auto found = unregisteredByAddress_.find(address);
               found != unregisteredByAddress_.end() && --found->second == 0) {
        unregisteredByAddress_.erase(found);
    }
}

bool RelayServer::tooManyUnregistered(const Connection& state) const {
    const auto found = unregisteredByAddress_.find(std::string(addressOf(state)));
    return found != unregisteredByAddress_.end() && found->second >= limits_.unregisteredPerAddress;
}

void RelayServer::closeUnregisteredPastDeadline(Clock::time_point now) {
    std::vector<ConnectionId> overdue;
    for (const auto& [connection, state] : connections_) {
        if (state.countedUnregistered && now - state.openedAt >= limits_.registrationDeadline)
            overdue.push_back(connection);
    }
    for (const ConnectionId connection : overdue) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            now - connections_.at(connection).openedAt);
        logAboutPeer(connection, "등록하지 않은 연결을 닫음 (" + std::to_string(waited.count()) +
                                     "ms 동안 등록 없음): " + describeTerminal(connection));
        closeConnection(connection, true);
    }
}

}  // namespace orvo
