#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orvo::terminal {

// Local time "yyyy-MM-dd HH:mm:ss.zzz": the server's stamp with milliseconds, since several
// messages often arrive within one second.
std::string arrivalTime(std::chrono::system_clock::time_point moment);

struct ReceivedLine {
    std::string text;  // one line, without its line break
    bool heartbeat = false;
};

// One received message as a line of JSON: {"received_at":TIME,"message":OBJECT}, the message
// compact with its key order kept. A piece that is not JSON (or not UTF-8) is shown as a string
// under "unparsed" instead.
ReceivedLine receivedLine(std::string_view piece, std::string_view arrivedAt);

}  // namespace orvo::terminal
