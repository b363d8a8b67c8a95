#include "terminal/outgoing_message.h"

#include <nlohmann/json.hpp>

#include "server/receive_buffer.h"
#include "server/reply_envelope.h"

namespace orvo::terminal {

std::string registrationFrame(const Identity& identity, const Stamp& stamp) {
    nlohmann::ordered_json message;
    message["cmd"] = "register_client";
    message["message_id"] = stamp.messageId;
    message["from_product_code"] = identity.productCode;
    message["from_device_id"] = identity.deviceId;
    message["message_dt"] = stamp.messageDt;
    return toWireFrame(message);
}

OutgoingFrame completeMessage(std::string_view json, const Identity& identity, const Stamp& stamp) {
    nlohmann::ordered_json parsed;
    try {
        parsed = nlohmann::ordered_json::parse(json);
    } catch (const nlohmann::json::parse_error& error) {
        return {{}, std::string("invalid JSON: ") + error.what()};
    }
    if (!parsed.is_object()) return {{}, "the message must be a JSON object"};
    // The server cuts a message at every terminator, even inside a string.
    if (json.find(kTerminator) != std::string_view::npos) {
        return {{}, "the message contains ^EOM^, which cannot be escaped; use --raw to send it"};
    }

    const std::pair<const char*, const std::string*> filled[] = {
        {"from_product_code", &identity.productCode},
        {"from_device_id", &identity.deviceId},
        {"message_id", &stamp.messageId},
        {"message_dt", &stamp.messageDt},
    };
    std::string additions;
    bool needsComma = !parsed.empty();
    for (const auto& [key, value] : filled) {
        if (parsed.contains(key)) continue;
        if (needsComma) additions.push_back(',');
        needsComma = true;
        additions.append(nlohmann::ordered_json(key).dump()).push_back(':');
        additions.append(nlohmann::ordered_json(*value).dump(
            -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }

    // A parsed object's text ends with its closing brace, perhaps followed by white space.
    const std::size_t closingBrace = json.find_last_of('}');
    std::string frame(json.substr(0, closingBrace));
    frame.append(additions).append(json.substr(closingBrace)).append(kTerminator);
    return {std::move(frame), {}};
}

}  // namespace orvo::terminal
