#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

using OptionalText = std::optional<std::string_view>;

// The envelope of every message the server composes itself, keys in wire order. An absent
// value is written as null; without `message` that key is left out. Extra keys go after
// "status".
nlohmann::ordered_json replyEnvelope(std::string_view cmd, OptionalText messageId,
                                     OptionalText toProductCode, OptionalText toDeviceId,
                                     OptionalText message, int status);

// Compact JSON, non-ASCII unescaped, followed by the terminator.
std::string toWireFrame(const nlohmann::ordered_json& message);

}  // namespace orvo
