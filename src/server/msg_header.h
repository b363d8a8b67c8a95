#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simdjson::dom {
class object;
}

namespace orvo {

// The envelope of one message as views into the parser's memory; valid while the message is
// handled. Absent keys and JSON null are both std::nullopt.
struct MsgHeaderView {
    std::optional<std::string_view> cmd;
    std::optional<std::string_view> fromProductCode;
    std::optional<std::string_view> fromDeviceId;
    std::optional<std::string_view> toProductCode;
    std::optional<std::string_view> toDeviceId;
    std::optional<std::string_view> messageId;
    std::optional<std::string_view> messageDt;
    std::optional<std::string_view> businessStatus;
    std::optional<std::string_view> salesDate;
};

// The parsed envelope of one message, kept beyond its handling as a traffic-log entry.
struct MsgHeader {
    std::optional<std::string> cmd;
    std::optional<std::string> fromProductCode;
    std::optional<std::string> fromDeviceId;
    std::optional<std::string> toProductCode;
    std::optional<std::string> toDeviceId;
    std::optional<std::string> messageId;
    std::optional<std::string> messageDt;
    std::optional<std::string> businessStatus;
    std::optional<std::string> salesDate;
    std::optional<std::string> messageText;

    bool operator==(const MsgHeader&) const = default;
};

struct MsgHeaderParse {
    MsgHeaderView header;
    // The envelope key that held a value of the wrong JSON type; empty when the parse passed.
    std::string_view wrongTypeKey;

    bool ok() const { return wrongTypeKey.empty(); }
};

// Reads the envelope keys of a message object. A key that occurs twice counts with its last
// value, as JSON readers commonly do.
MsgHeaderParse parseMsgHeader(const simdjson::dom::object& object);

}  // namespace orvo
