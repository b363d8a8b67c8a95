#include "net/diagnostic_log.h"

#include <chrono>
#include <ctime>

#include "server/date_time.h"

namespace orvo {
namespace {

std::string timeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    const std::tm local = toLocalTime(seconds);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d ", static_cast<int>(millis));
    return text;
}

}  // namespace

void DiagnosticLog::write(std::string_view line) {
    // One clock reading per event keeps a burst of lines cheap.
    if (pending_.empty()) eventTime_ = timeOfDay();
    pending_.append(eventTime_).append(line).push_back('\n');
}

void DiagnosticLog::flush() {
    if (pending_.empty()) return;
    std::fwrite(pending_.data(), 1, pending_.size(), sink_);
    std::fflush(sink_);
    if (copy_) copy_(pending_);
    pending_.clear();
    // A burst of lines should not leave a large buffer behind.
    if (pending_.capacity() > (1u << 20)) pending_.shrink_to_fit();
}

}  // namespace orvo
