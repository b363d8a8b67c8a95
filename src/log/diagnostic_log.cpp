#include "log/diagnostic_log.h"

#include <utility>

#include "log/escaped_text.h"
#include "log/time_of_day.h"

namespace orvo {

void DiagnosticLog::write(std::string_view line) {
    // One clock reading per event keeps a burst of lines cheap.
    pending_.append(pending_.empty() ? eventTime_.now() : eventTime_.latest());
    appendEscapedText(pending_, line);
    pending_.push_back('\n');
}

void DiagnosticLog::writeEvent(const TechnicianEvent& event) {
    const std::size_t begin = pending_.size();
    write(event.line);
    if (!reportsEvents_) return;
    // The sink gets what the line has, escaped the same way.
    const std::size_t text = begin + eventTime_.latest().size();
    TechnicianEvent escaped{event.kind, pending_.substr(text, pending_.size() - 1 - text), {}};
    for (const TechnicianEventField& field : event.fields) {
        std::string value;
        appendEscapedText(value, field.value);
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
    if (pending_.capacity() > LogWriter::kKeptBufferBytes) std::string().swap(pending_);
}

void DiagnosticLog::writeFromAnyThread(std::string_view line) {
    std::string text = timeOfDay();
    appendEscapedText(text, line);
    text.push_back('\n');
    handOut(text);
}

void DiagnosticLog::handOut(std::string_view lines, std::vector<LogWriter::EventLine> events) {
    writer_.push(lines, std::move(events));
}

}  // namespace orvo
