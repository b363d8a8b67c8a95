#include <algorithm>
#include <array>
#include <vector>

#include "server/piece_text.h"
#include "server/product_codes.h"
#include "server/relay_rule.h"
#include "server/relay_server.h"

namespace orvo {
namespace {

constexpr CodeSet anyCode{};

constexpr std::uint32_t servedBit(std::string_view code) {
    const auto at = std::ranges::find(product::served, code);
    if (at == product::served.end()) throw "a rule names a product code that is not served";
    return std::uint32_t{1} << (at - product::served.begin());
}

constexpr CodeSet oneOf(std::string_view first, std::string_view second = {},
                        std::string_view third = {}) {
    return CodeSet{servedBit(first) | (second.empty() ? 0 : servedBit(second)) |
                   (third.empty() ? 0 : servedBit(third))};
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

// The rows of one command, which the table keeps together.
struct CommandRows {
    std::string_view command;
    std::size_t first = 0;
    std::size_t count = 0;
};

constexpr std::size_t kShortestCommand = std::ranges::min(kRules, {}, [](const RelayRule& rule) {
                                             return rule.command.size();
                                         }).command.size();
constexpr std::size_t kLongestCommand = std::ranges::max(kRules, {}, [](const RelayRule& rule) {
                                            return rule.command.size();
                                        }).command.size();

// The commands are found by a perfect hash, so that a message costs one comparison of its
// command. The length and three bytes tell every command of the table apart; the seed spreads
// them over the slots without a collision and is found when the table is built.
constexpr std::size_t kSlotBits = 6;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

// `command` has kShortestCommand bytes at least.
constexpr std::size_t slotOf(std::string_view command, std::uint32_t seed) {
    const auto byte = [&](std::size_t at) {
        return std::uint32_t{static_cast<unsigned char>(command[at])};
    };
    const std::uint32_t key = std::uint32_t(command.size()) | byte(0) << 8 |
                              byte(command.size() / 2) << 16 | byte(command.size() - 2) << 24;
    return (key * seed) >> (32 - kSlotBits);
}

constexpr bool spreadsWithoutCollision(std::uint32_t seed) {
    std::array<std::string_view, kSlots> taken{};
    for (const RelayRule& rule : kRules) {
        std::string_view& slot = taken[slotOf(rule.command, seed)];
        if (!slot.empty() && slot != rule.command) return false;
        slot = rule.command;
    }
    return true;
}

constexpr std::uint32_t findSeed() {
    for (std::uint32_t seed = 0x9E3779B1u;; seed += 2)
        if (spreadsWithoutCollision(seed)) return seed;
}

constexpr std::uint32_t kSeed = findSeed();

constexpr std::array<CommandRows, kSlots> commandSlots() {
    static_assert(kShortestCommand >= 2);
    std::array<CommandRows, kSlots> slots{};
    for (std::size_t row = 0; row < std::size(kRules); ++row) {
        CommandRows& slot = slots[slotOf(kRules[row].command, kSeed)];
        if (slot.count == 0) slot = {kRules[row].command, row, 0};
        // Rows of a command that are not together would be found in part only.
        if (slot.first + slot.count != row) throw "the rows of a command are not together";
        ++slot.count;
    }
    return slots;
}

constexpr std::array<CommandRows, kSlots> kCommandSlots = commandSlots();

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

std::uint32_t codeBitOf(const std::optional<std::string_view>& code) {
    if (!code) return 0;
    const std::size_t served = servedIndexOf(*code);
    return served == product::served.size() ? 0 : std::uint32_t{1} << served;
}

std::span<const RelayRule> rulesFor(std::string_view command) {
    if (command.size() < kShortestCommand || command.size() > kLongestCommand) return {};
    const CommandRows& slot = kCommandSlots[slotOf(command, kSeed)];
    if (slot.command != command) return {};
    return std::span(kRules).subspan(slot.first, slot.count);
}

void RelayServer::dispatchMessage(const MsgHeaderView& header, std::string_view frame,
                                  ConnectionId connection) {
    if (!header.cmd) return;
    if (answerRequest(header, connection)) return;
    const std::uint32_t from = codeBitOf(header.fromProductCode);
    const std::uint32_t to = codeBitOf(header.toProductCode);
    for (const RelayRule& rule : rulesFor(*header.cmd)) {
        if (rule.from.accepts(from) && rule.to.accepts(to)) {
            relay(rule, header, frame);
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
    // Every receiver's line is the same: composed once.
    const bool linePerReceiver = rule.logKind == RuleLog::perReceiver && !receivers_.empty();
    if (linePerReceiver)
        receiverLine_.assign(rule.logText)
            .append(header.fromProductCode.value_or(""))
            .append(" - ")
            .append(header.toProductCode.value_or(""));
    SharedBytes shared;
    for (const RegistryEntry* receiver : receivers_) {
        if (linePerReceiver) log(receiverLine_);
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
    // Most rules do not look at the device id: its index is searched only for those that do.
    const auto sameDevice = [&] { return toDevice ? clients_.withDeviceId(*toDevice) : nullptr; };
    const auto ofProduct = [&](std::string_view productCode) {
        return [productCode](const Client& client) { return client.productCode == productCode; };
    };

    switch (rule.receivers) {
        case everyOf:
            appendAll(clients_.withProductCode(rule.productCode), receivers_);
            break;
        case everyOfWithDevice:
            appendIf(sameDevice(), receivers_, ofProduct(rule.productCode));
            break;
        case addressedProduct:
            if (to) appendAll(clients_.withProductCode(*to), receivers_);
            break;
        case addressedDevice:
            if (to) appendIf(sameDevice(), receivers_, ofProduct(*to));
            break;
        case deviceMatch:
            appendAll(sameDevice(), receivers_);
            break;
        case placedOrder:
            appendAll(clients_.withProductCode(code::orderPos), receivers_);
            appendIf(sameDevice(), receivers_, [](const Client& client) {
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
                appendIf(sameDevice(), receivers_, ofProduct(*to));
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
