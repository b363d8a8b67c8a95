#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace orvo {

// The one date-time stamp of the server: local time as "yyyy-MM-dd HH:mm:ss".
std::string formatDateTime(std::chrono::system_clock::time_point moment);
std::string formatDateTime();

// The local calendar time of a moment (local_time_posix.cpp, local_time_win.cpp).
std::tm toLocalTime(std::time_t seconds);

}  // namespace orvo
