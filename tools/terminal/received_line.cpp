#include "terminal/received_line.h"

#include <nlohmann/json.hpp>

#include "server/date_time.h"

namespace orvo::terminal {
namespace {

std::string compact(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string arrivalTime(std::chrono::system_clock::time_point moment) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count() %
        1000;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
    return formatDateTime(moment) + fraction;
}

ReceivedLine receivedLine(std::string_view piece, std::string_view arrivedAt) {
    const auto parsed = nlohmann::ordered_json::parse(piece, nullptr, false);
    nlohmann::ordered_json line;
    line["received_at"] = std::string(arrivedAt);
    ReceivedLine result;
    if (parsed.is_discarded()) {
        line["unparsed"] = std::string(piece);
    } else {
        result.heartbeat =
            parsed.is_object() && parsed.value("cmd", nlohmann::ordered_json()) == "heartbeat";
        line["message"] = parsed;
    }
    result.text = compact(line);
    return result;
}

}  // namespace orvo::terminal
