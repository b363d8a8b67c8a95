#include "log/diagnostic_log.h"

#include "log/escaped_text.h"
#include "log/time_of_day.h"

namespace orvo {

void DiagnosticLog::write(std::string_view line) {
    // One clock reading per event keeps a burst of lines cheap.
    pending_.append(pending_.empty() ? eventTime_.now() : eventTime_.latest());
    appendEscapedText(pending_, line);
    pending_.push_back('\n');
}

void DiagnosticLog::flush() {
    if (pending_.empty()) return;
    handOut(pending_);
    // The log file is written on the event loop's thread only.
    if (copy_) copy_(pending_);
    pending_.clear();
    // A burst of lines should not leave a large buffer behind.
    if (pending_.capacity() > (1u << 20)) pending_.shrink_to_fit();
}

void DiagnosticLog::writeFromAnyThread(std::string_view line) {
    std::string text = timeOfDay();
    appendEscapedText(text, line);
    text.push_back('\n');
    handOut(text);
}

void DiagnosticLog::handOut(std::string_view lines) {
    writer_.push(lines);
}

}  // namespace orvo
