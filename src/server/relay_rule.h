#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvo {

// A set of served product codes a rule tests "from_product_code" or "to_product_code" against,
// one bit per position in product::served; an empty set accepts any value, an absent one
// included.
struct CodeSet {
    std::uint32_t bits = 0;

    // `codeBit` is codeBitOf() the message's code.
    bool accepts(std::uint32_t codeBit) const { return bits == 0 || (bits & codeBit) != 0; }
};

// A product code's bit in a CodeSet: none for an absent code or one that is not served.
std::uint32_t codeBitOf(const std::optional<std::string_view>& code);

// Who receives a relayed message.
enum class Receivers {
    everyOf,            // every client of `productCode`
    everyOfWithDevice,  // every client of `productCode` whose device id is "to_device_id"
    addressedProduct,   // every client of "to_product_code"
    addressedDevice,    // every client of "to_product_code" with the device id "to_device_id"
    deviceMatch,        // every client with the device id "to_device_id", any product
    placedOrder,        // every order POS, and the order tablet and order-number tablet of
                        // "to_device_id"
    numberOrder,        // every order-number display and every main POS
    updatedOrder,       // the addressed device, widened to the whole addressed product
    callStaff,          // the addressed product and every main POS
};

enum class RuleLog {
    none,
    perReceiver,  // `logText` FROM " - " TO before each send
    onceBefore,   // `logText` once before the relay
    frameBefore,  // `logText` followed by the relay frame, once before the relay
};

struct RelayRule {
    std::string_view command;
    CodeSet from;
    CodeSet to;
    Receivers receivers;
    std::string_view productCode = {};  // for everyOf and everyOfWithDevice
    RuleLog logKind = RuleLog::none;
    std::string_view logText = {};
};

// The rules that apply to a command, in table order; empty for a command the relay does not
// know. At most one of them matches a message.
std::span<const RelayRule> rulesFor(std::string_view command);

}  // namespace orvo
