#include "server/reply_envelope.h"

#include "server/product_codes.h"
#include "server/receive_buffer.h"

namespace orvo {
namespace {

nlohmann::ordered_json textOrNull(OptionalText text) {
    if (!text) return nullptr;
    return std::string(*text);
}

}  // namespace

nlohmann::ordered_json replyEnvelope(std::string_view cmd, OptionalText messageId,
                                     OptionalText toProductCode, OptionalText toDeviceId,
                                     OptionalText message, int status) {
    nlohmann::ordered_json reply;
    reply["cmd"] = std::string(cmd);
    reply["message_id"] = textOrNull(messageId);
    reply["from_product_code"] = std::string(product::orderServer);
    reply["from_floor_id"] = "";
    reply["from_table_id"] = "";
    reply["to_product_code"] = textOrNull(toProductCode);
    reply["to_device_id"] = textOrNull(toDeviceId);
    if (message) reply["message"] = std::string(*message);
    reply["status"] = status;
    return reply;
}

std::string toWireFrame(const nlohmann::ordered_json& message) {
    // Every text comes from validated UTF-8; replacing instead of throwing keeps a slip harmless.
    std::string frame =
        message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    frame.append(kTerminator);
    return frame;
}

}  // namespace orvo
