#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scenario.h"

namespace orvo::bench {

// The server's own ids never hold a colon, so its announcements cannot pass for bench messages.
inline constexpr std::string_view kIdKey = "\"message_id\":\"bench:S";
inline constexpr std::string_view kAck = "ack_register_client";
inline constexpr std::string_view kHeartbeat = "\"heartbeat\"";
inline constexpr int kSenderDigits = 4;
inline constexpr int kSequenceDigits = 10;
inline constexpr int kTimeDigits = 20;

std::string registration(const std::string& productCode, const std::string& deviceId);

// The benchmark's message, `scenario.frameBytes` long with its terminator. Its id carries the
// sender, the sequence number and the send time, at fixed places.
std::string messageTemplate(const Scenario& scenario, const std::string& deviceId,
                            std::size_t& sequenceAt, std::size_t& sentAtAt);

}  // namespace orvo::bench
