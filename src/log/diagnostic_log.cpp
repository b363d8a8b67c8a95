#include "log/diagnostic_log.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "log/time_of_day.h"

namespace orvo {
namespace {

// Appends the text with every control character written as an escape, so that text which
// came from a terminal can neither break a line nor steer the reader's display.
// True when a byte of the text is below 0x20 or is 0x7F, tested eight bytes at a time: almost
// every line has none, and then it is appended as it is.
bool hasControlCharacter(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t delete7f = word ^ (0x7F * kOnes);
        if ((((word - 0x20 * kOnes) | (delete7f - kOnes)) & ~word & kHighBits) != 0) return true;
    }
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

void appendEscaped(std::string& out, std::string_view text) {
    if (!hasControlCharacter(text)) {
        out.append(text);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t plainFrom = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte != 0x7F) continue;
        out.append(text.substr(plainFrom, at - plainFrom));
        plainFrom = at + 1;
        if (byte == '\n') {
            out.append("\\n");
        } else if (byte == '\r') {
            out.append("\\r");
        } else if (byte == '\t') {
            out.append("\\t");
        } else {
            const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(text.substr(plainFrom));
}

}  // namespace

void DiagnosticLog::write(std::string_view line) {
    // One clock reading per event keeps a burst of lines cheap.
    if (pending_.empty()) eventTime_ = timeOfDay();
    pending_.append(eventTime_);
    appendEscaped(pending_, line);
    pending_.push_back('\n');
}

void DiagnosticLog::writeEvent(const TechnicianEvent& event) {
    const std::size_t begin = pending_.size();
    write(event.line);
    if (!reportsEvents_) return;
    // The sink gets what the line has, escaped the same way.
    const std::size_t text = begin + eventTime_.size();
    TechnicianEvent escaped{event.kind, pending_.substr(text, pending_.size() - 1 - text), {}};
    for (const TechnicianEventField& field : event.fields) {
        std::string value;
        appendEscaped(value, field.value);
        escaped.with(field.name, std::move(value));
    }
    pendingEvents_.push_back({begin, pending_.size(), std::move(escaped)});
}

void DiagnosticLog::reportEventsTo(std::shared_ptr<TechnicianEventSink> sink) {
    reportsEvents_ = sink != nullptr;
    writer_.reportEventsTo(std::move(sink));
}

void DiagnosticLog::flush() {
    if (pending_.empty()) return;
    handOut(pending_, std::exchange(pendingEvents_, {}));
    // The log file is written on the event loop's thread only.
    if (copy_) copy_(pending_);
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

void DiagnosticLog::handOut(std::string_view lines, std::vector<LogWriter::EventLine> events) {
    writer_.push(lines, std::move(events));
}

}  // namespace orvo
