#include <algorithm>
#include <unordered_map>
#include <vector>

#include "server/piece_text.h"
#include "server/product_codes.h"
#include "server/relay_rule.h"
#include "server/relay_server.h"

namespace orvo {
namespace {

constexpr CodeSet anyCode{};

constexpr CodeSet oneOf(std::string_view first, std::string_view second = {},
                        std::string_view third = {}) {
    return CodeSet{{first, second, third}, std::size_t{1} + !second.empty() + !third.empty()};
}

using enum Receivers;
namespace code = product;

constexpr CodeSet orderSenders = oneOf(code::orderPos, code::orderTab, code::orderKiosk);
constexpr CodeSet completionSenders = oneOf(code::mainPos, code::orderTab, code::orderKiosk);
constexpr CodeSet tableSenders = oneOf(code::orderTab, code::orderPos);

// The relay rule table. Rows that share a command differ in sender or addressee.
constexpr RelayRule kRules[] = {
    {"place_order", orderSenders, oneOf(code::mainPos), everyOf, code::mainPos,
     RuleLog::perReceiver, "place_order: "},
    {"place_order", orderSenders, oneOf(code::miniPos), everyOf, code::miniPos,
     RuleLog::perReceiver, "place_order: "},
    {"place_order", oneOf(code::mainPos), oneOf(code::orderNumberTab), everyOfWithDevice,
     code::orderNumberTab},
    {"place_order", oneOf(code::orderTab), oneOf(code::orderNumberTab), everyOf,
     code::orderNumberTab},
    {"placed_order",
     oneOf(code::mainPos),
     oneOf(code::orderNumberTab, code::orderTab, code::orderPos),
     placedOrder,
     {}},
    {"complete_order", oneOf(code::orderNumberTab), oneOf(code::mainPos), everyOf, code::mainPos,
     RuleLog::perReceiver, "completed_order: "},
    {"completed_order", completionSenders, oneOf(code::orderTab), everyOf, code::orderTab,
     RuleLog::perReceiver, "completed_order: "},
    {"completed_order", completionSenders, oneOf(code::orderNumberTab), everyOf,
     code::orderNumberTab, RuleLog::perReceiver, "completed_order: "},
    {"get_order", oneOf(code::orderPos, code::orderTab), oneOf(code::mainPos), everyOf,
     code::mainPos, RuleLog::perReceiver, "get_order: "},
    {"ack_get_order", anyCode, anyCode, deviceMatch, {}},
    {"request_receipt", anyCode, anyCode, everyOf, code::mainPos},
    {"lock_table", oneOf(code::mainPos), anyCode, everyOf, code::orderTab},
    {"lock_table", tableSenders, anyCode, everyOf, code::mainPos},
    {"unlock_table", oneOf(code::mainPos), anyCode, everyOf, code::orderTab},
    {"unlock_table", tableSenders, anyCode, everyOf, code::mainPos},
    {"ack_lock_table", anyCode, anyCode, addressedDevice, {}},
    {"ack_place_order", anyCode, anyCode, deviceMatch, {}},
    {"set_status", anyCode, anyCode, deviceMatch, {}},
    {"number_order", anyCode, anyCode, numberOrder, {}},
    {"reset_number_order", anyCode, anyCode, numberOrder, {}},
    {"get_status", anyCode, anyCode, addressedProduct, {}, RuleLog::frameBefore, "get_status "},
    {"ack_get_status", anyCode, anyCode, addressedDevice, {}},
    {"update_order", anyCode, anyCode, addressedProduct, {}},
    {"ack_update_order", anyCode, oneOf(code::orderPos), everyOf, code::orderPos},
    {"update_order_item", anyCode, anyCode, addressedProduct, {}},
    {"updated_order", anyCode, anyCode, updatedOrder, {}},
    {"update_goods", anyCode, anyCode, addressedProduct, {}},
    {"get_client_order", anyCode, anyCode, addressedProduct, {}},
    {"ack_get_client_order", anyCode, anyCode, addressedProduct, {}},
    {"get_unplaced_order", anyCode, anyCode, addressedDevice, {}},
    {"ack_get_unplaced_order", anyCode, anyCode, addressedProduct, {}},
    {"call_staff", anyCode, anyCode, callStaff, {}, RuleLog::onceBefore, "직원 호출 - call_staff"},
};

using RuleIndex = std::unordered_map<std::string_view, std::vector<const RelayRule*>>;

const RuleIndex& ruleIndex() {
    static const RuleIndex index = [] {
        RuleIndex built;
        for (const RelayRule& rule : kRules) built[rule.command].push_back(&rule);
        return built;
    }();
    return index;
}

void appendAll(const OrderIndex* entries, std::vector<const RegistryEntry*>& receivers) {
    if (entries == nullptr) return;
    for (const auto& [order, entry] : *entries) receivers.push_back(entry);
}

template <class Keep>
void appendIf(const OrderIndex* entries, std::vector<const RegistryEntry*>& receivers, Keep keep) {
    if (entries == nullptr) return;
    for (const auto& [order, entry] : *entries) {
        if (keep(entry->client)) receivers.push_back(entry);
    }
}

void sortByRegistration(std::vector<const RegistryEntry*>& receivers) {
    std::ranges::sort(receivers, {}, &RegistryEntry::order);
}

}  // namespace

bool CodeSet::accepts(const std::optional<std::string_view>& code) const {
    if (count == 0) return true;
    if (!code) return false;
    return std::find(codes.begin(), codes.begin() + count, *code) != codes.begin() + count;
}

std::span<const RelayRule* const> rulesFor(std::string_view command) {
    const RuleIndex& index = ruleIndex();
    const auto found = index.find(command);
    if (found == index.end()) return {};
    return found->second;
}

void RelayServer::dispatchMessage(const MsgHeaderView& header, std::string_view frame,
                                  ConnectionId connection) {
    if (!header.cmd) return;
    if (answerRequest(header, connection)) return;
    for (const RelayRule* rule : rulesFor(*header.cmd)) {
        if (rule->from.accepts(header.fromProductCode) && rule->to.accepts(header.toProductCode)) {
            relay(*rule, header, frame);
            break;
        }
    }
    // Written for every lock_table, whether or not a row applied.
    if (*header.cmd == "lock_table") log("테이블 상태 업데이트");
}

void RelayServer::relay(const RelayRule& rule, const MsgHeaderView& header,
                        std::string_view frame) {
    if (rule.logKind == RuleLog::onceBefore) log(rule.logText);
    if (rule.logKind == RuleLog::frameBefore) {
        line_.assign(rule.logText);
        appendQuoted(line_, frame, kQuotedFrameLength);
        log(line_);
    }
    collectReceivers(rule, header);
    SharedBytes shared;
    for (const RegistryEntry* receiver : receivers_) {
        if (rule.logKind == RuleLog::perReceiver) {
            line_.assign(rule.logText)
                .append(header.fromProductCode.value_or(""))
                .append(" - ")
                .append(header.toProductCode.value_or(""));
            log(line_);
        }
        if (frame.size() < kShareFramesFrom) {
            send(receiver->connection, frame);
            continue;
        }
        if (!shared) shared = std::make_shared<const std::string>(frame);
        sendShared(receiver->connection, shared);
    }
}

void RelayServer::collectReceivers(const RelayRule& rule, const MsgHeaderView& header) {
    receivers_.clear();
    const std::optional<std::string_view>& to = header.toProductCode;
    const std::optional<std::string_view>& toDevice = header.toDeviceId;
    const OrderIndex* sameDevice = toDevice ? clients_.withDeviceId(*toDevice) : nullptr;
    const auto ofProduct = [&](std::string_view productCode) {
        return [productCode](const Client& client) { return client.productCode == productCode; };
    };

    switch (rule.receivers) {
        case everyOf:
            appendAll(clients_.withProductCode(rule.productCode), receivers_);
            break;
        case everyOfWithDevice:
            appendIf(sameDevice, receivers_, ofProduct(rule.productCode));
            break;
        case addressedProduct:
            if (to) appendAll(clients_.withProductCode(*to), receivers_);
            break;
        case addressedDevice:
            if (to) appendIf(sameDevice, receivers_, ofProduct(*to));
            break;
        case deviceMatch:
            appendAll(sameDevice, receivers_);
            break;
        case placedOrder:
            appendAll(clients_.withProductCode(code::orderPos), receivers_);
            appendIf(sameDevice, receivers_, [](const Client& client) {
                return client.productCode == code::orderTab ||
                       client.productCode == code::orderNumberTab;
            });
            sortByRegistration(receivers_);
            break;
        case numberOrder:
            appendAll(clients_.withProductCode(code::orderNumberDisplay), receivers_);
            appendAll(clients_.withProductCode(code::mainPos), receivers_);
            sortByRegistration(receivers_);
            break;
        case updatedOrder:
            if (!to) break;
            if (*to == code::orderPos ||
                (*to == code::mainPos && header.fromProductCode == code::orderPos)) {
                appendAll(clients_.withProductCode(*to), receivers_);
            } else {
                appendIf(sameDevice, receivers_, ofProduct(*to));
            }
            break;
        case callStaff:
            appendAll(clients_.withProductCode(code::mainPos), receivers_);
            if (to && *to != code::mainPos) {
                appendAll(clients_.withProductCode(*to), receivers_);
                sortByRegistration(receivers_);
            }
            break;
    }
}

}  // namespace orvo
