#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace orvo {

// The diagnostic log: one line per event, written to standard error. Lines are buffered within
// an event and written out when the event ends (flush), never held longer.
class DiagnosticLog {
  public:
    explicit DiagnosticLog(std::FILE* sink = stderr) : sink_(sink) {}
    ~DiagnosticLog() { flush(); }
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // Appends one line, prefixed with the local time of the event.
    void write(std::string_view line);
    void flush();
    // Also hands every flushed block of lines to `copy` (a log file).
    void copyTo(std::function<void(std::string_view lines)> copy) { copy_ = std::move(copy); }

  private:
    std::FILE* sink_;
    std::string pending_;
    std::string eventTime_;  // the time stamp of the lines of the current event
    std::function<void(std::string_view)> copy_;
};

}  // namespace orvo
