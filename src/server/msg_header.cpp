#include "server/msg_header.h"

#include <simdjson.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orvo {
namespace {

using TextField = std::optional<std::string_view> MsgHeaderView::*;

struct TextKey {
    std::string_view key;
    TextField field;  // nullptr: type-checked, value dropped
};

constexpr std::array<TextKey, 11> kTextKeys{{
    {"cmd", &MsgHeaderView::cmd},
    {"from_product_code", &MsgHeaderView::fromProductCode},
    {"from_device_id", &MsgHeaderView::fromDeviceId},
    {"from_floor_id", nullptr},
    {"from_table_id", nullptr},
    {"to_product_code", &MsgHeaderView::toProductCode},
    {"to_device_id", &MsgHeaderView::toDeviceId},
    {"message_id", &MsgHeaderView::messageId},
    {"message_dt", &MsgHeaderView::messageDt},
    {"business_status", &MsgHeaderView::businessStatus},
    {"sales_date", &MsgHeaderView::salesDate},
}};

constexpr std::size_t kStatusFlag = kTextKeys.size();

consteval std::size_t keyIndex(std::string_view key) {
    for (std::size_t index = 0; index < kTextKeys.size(); ++index)
        if (kTextKeys[index].key == key) return index;
    throw "not an envelope key";
}

// Whether `key` is `known`, with the length compared already: the bytes are compared with a
// length known when compiling, which takes a few instructions.
template <std::size_t N>
bool sameBytes(std::string_view key, const char (&known)[N]) {
    return std::memcmp(key.data(), known, N - 1) == 0;
}

// The position of an envelope key in kTextKeys, kStatusFlag for "status", or kNoKey. Most keys
// of a message are payload: the length rules nearly all of them out, and one byte tells the
// envelope keys of one length apart.
constexpr std::size_t kNoKey = kStatusFlag + 1;

std::size_t envelopeKeyOf(std::string_view key) {
    const auto either = [&](std::size_t index, bool same) { return same ? index : kNoKey; };
    switch (key.size()) {
        case 3:
            return either(keyIndex("cmd"), sameBytes(key, "cmd"));
        case 6:
            return either(kStatusFlag, sameBytes(key, "status"));
        case 10:
            if (key[0] == 's') return either(keyIndex("sales_date"), sameBytes(key, "sales_date"));
            if (key[8] == 'i') return either(keyIndex("message_id"), sameBytes(key, "message_id"));
            return either(keyIndex("message_dt"), sameBytes(key, "message_dt"));
        case 12:
            return either(keyIndex("to_device_id"), sameBytes(key, "to_device_id"));
        case 13:
            if (key[5] == 'f')
                return either(keyIndex("from_floor_id"), sameBytes(key, "from_floor_id"));
            return either(keyIndex("from_table_id"), sameBytes(key, "from_table_id"));
        case 14:
            return either(keyIndex("from_device_id"), sameBytes(key, "from_device_id"));
        case 15:
            if (key[0] == 't')
                return either(keyIndex("to_product_code"), sameBytes(key, "to_product_code"));
            return either(keyIndex("business_status"), sameBytes(key, "business_status"));
        case 17:
            return either(keyIndex("from_product_code"), sameBytes(key, "from_product_code"));
        default:
            return kNoKey;
    }
}

bool isIntegerOrNull(simdjson::dom::element_type type) {
    using simdjson::dom::element_type;
    return type == element_type::INT64 || type == element_type::UINT64 ||
           type == element_type::NULL_VALUE;
}

}  // namespace

MsgHeaderParse parseMsgHeader(const simdjson::dom::object& object) {
    using simdjson::dom::element_type;
    MsgHeaderParse result;
    // One bit per text key plus one for "status", in the order the keys are told; a later value
    // of the same key replaces the earlier one, so only the last occurrence decides.
    std::uint32_t wrongType = 0;
    for (const simdjson::dom::key_value_pair field : object) {
        const std::size_t index = envelopeKeyOf(field.key);
        if (index == kNoKey) continue;
        const element_type type = field.value.type();
        const bool wrong = index == kStatusFlag
                               ? !isIntegerOrNull(type)
                               : type != element_type::STRING && type != element_type::NULL_VALUE;
        const std::uint32_t bit = std::uint32_t{1} << index;
        wrongType = wrong ? wrongType | bit : wrongType & ~bit;
        if (wrong || index == kStatusFlag) continue;
        const TextField textField = kTextKeys[index].field;
        if (textField == nullptr) continue;
        if (type == element_type::STRING) {
            result.header.*textField = field.value.get_string().value_unsafe();
        } else {
            result.header.*textField = std::nullopt;
        }
    }
    if (wrongType != 0) {
        const auto first = static_cast<std::size_t>(std::countr_zero(wrongType));
        result.wrongTypeKey =
            first == kStatusFlag ? std::string_view("status") : kTextKeys[first].key;
    }
    return result;
}

}  // namespace orvo
