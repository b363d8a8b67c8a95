#include "server/date_time.h"

namespace orvo {

std::string formatDateTime(std::chrono::system_clock::time_point moment) {
    const std::tm local = toLocalTime(std::chrono::system_clock::to_time_t(moment));
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

std::string formatDateTime() {
    return formatDateTime(std::chrono::system_clock::now());
}

}  // namespace orvo
