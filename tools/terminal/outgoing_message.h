#pragma once

#include <string>
#include <string_view>

namespace orvo::terminal {

// Who the simulated terminal is.
struct Identity {
    std::string productCode;
    std::string deviceId;
};

// The values a terminal stamps on its own messages.
struct Stamp {
    std::string messageId;
    std::string messageDt;
};

// The "register_client" message, terminator included.
std::string registrationFrame(const Identity& identity, const Stamp& stamp);

struct OutgoingFrame {
    std::string frame;  // the message followed by its terminator
    std::string error;  // one line; when set, nothing is to be sent
};

// Completes the caller's JSON object into a frame: "from_product_code", "from_device_id",
// "message_id" and "message_dt" are appended when the object lacks them. The caller's text is
// otherwise kept byte for byte, so its key order, spacing and number spelling reach the server
// unchanged.
OutgoingFrame completeMessage(std::string_view json, const Identity& identity, const Stamp& stamp);

}  // namespace orvo::terminal
