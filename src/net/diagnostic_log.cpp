#include "net/diagnostic_log.h"

#include "net/time_of_day.h"

namespace orvo {
namespace {

// Appends the text with every control character written as an escape, so that text which
// came from a terminal can neither break a line nor steer the reader's display.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c == '\t') {
            out.append("\\t");
        } else {
            out.append("\\x").push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
}

}  // namespace

void DiagnosticLog::write(std::string_view line) {
    // One clock reading per event keeps a burst of lines cheap.
    if (pending_.empty()) eventTime_ = timeOfDay();
    pending_.append(eventTime_);
    appendEscaped(pending_, line);
    pending_.push_back('\n');
}

void DiagnosticLog::flush() {
    if (pending_.empty()) return;
    handOut(pending_);
    pending_.clear();
    // A burst of lines should not leave a large buffer behind.
    if (pending_.capacity() > (1u << 20)) pending_.shrink_to_fit();
}

void DiagnosticLog::writeFromAnyThread(std::string_view line) {
    std::string text = timeOfDay();
    appendEscaped(text, line);
    text.push_back('\n');
    handOut(text);
}

void DiagnosticLog::handOut(std::string_view lines) {
    writer_.push(lines);
}

}  // namespace orvo
