#include "server/msg_header.h"

#include <simdjson.h>

#include <array>
#include <initializer_list>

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

// Most keys of a message are payload; the length rules nearly all of them out, and at most three
// envelope keys share a length.
const TextKey* findTextKey(std::string_view key) {
    const auto match = [&](std::initializer_list<std::size_t> indexes) -> const TextKey* {
        for (std::size_t index : indexes) {
            if (kTextKeys[index].key == key) return &kTextKeys[index];
        }
        return nullptr;
    };
    switch (key.size()) {
        case 3:
            return match({0});
        case 10:
            return match({7, 8, 10});
        case 12:
            return match({6});
        case 13:
            return match({3, 4});
        case 14:
            return match({2});
        case 15:
            return match({5, 9});
        case 17:
            return match({1});
        default:
            return nullptr;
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
    // One flag per text key plus one for "status"; a later value of the same key replaces the
    // earlier one, so only the last occurrence decides.
    std::array<bool, kTextKeys.size() + 1> wrongType{};
    for (const simdjson::dom::key_value_pair field : object) {
        const element_type type = field.value.type();
        if (field.key == "status") {
            wrongType.back() = !isIntegerOrNull(type);
            continue;
        }
        const TextKey* textKey = findTextKey(field.key);
        if (textKey == nullptr) continue;
        const auto index = static_cast<std::size_t>(textKey - kTextKeys.data());
        wrongType[index] = type != element_type::STRING && type != element_type::NULL_VALUE;
        if (textKey->field == nullptr || wrongType[index]) continue;
        if (type == element_type::STRING) {
            result.header.*(textKey->field) = field.value.get_string().value_unsafe();
        } else {
            result.header.*(textKey->field) = std::nullopt;
        }
    }
    for (std::size_t index = 0; index < kTextKeys.size(); ++index) {
        if (wrongType[index]) {
            result.wrongTypeKey = kTextKeys[index].key;
            return result;
        }
    }
    if (wrongType.back()) result.wrongTypeKey = "status";
    return result;
}

}  // namespace orvo
