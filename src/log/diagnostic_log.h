#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log/log_writer.h"
#include "log/technician_event_sink.h"
#include "log/time_of_day.h"

namespace orvo {

// The diagnostic log: one line per event, written to standard error. Lines are buffered within
// an event and handed out when the event ends (flush), never held longer. Writing to standard
// error never blocks the caller (see LogWriter). Text is kept to one line and shown as written:
// control and bidirectional-format characters are escaped (appendEscapedText).
class DiagnosticLog {
  public:
    DiagnosticLog() : writer_(stderr, LogWriter::Mode::background) {}
    // Lines go straight into a file the caller owns instead, written by the time flush returns.
    explicit DiagnosticLog(std::FILE* file) : writer_(file, LogWriter::Mode::inPlace) {}
    ~DiagnosticLog() { flush(); }
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // Appends one line, prefixed with the local time of the event. Event-loop thread only.
    void write(std::string_view line);
    // The line of an event for the technician, written as write() does; the event also goes to
    // the sink, when there is one, as its line leaves. A sink that replaces standard error takes
    // the line's place there; the copy (the log file) has it all the same.
    void writeEvent(const TechnicianEvent& event);
    // Where events go besides their lines; none by default.
    void reportEventsTo(std::shared_ptr<TechnicianEventSink> sink);
    void flush();
    // Also hands every flushed block of lines to `copy` (a log file).
    void copyTo(std::function<void(std::string_view lines)> copy) { copy_ = std::move(copy); }
    // One line with its own time stamp, handed out at once; for messages from any thread.
    void writeFromAnyThread(std::string_view line);

  private:
    // The one place where finished lines leave for their outputs.
    void handOut(std::string_view lines, std::vector<LogWriter::EventLine> events = {});

    LogWriter writer_;
    std::string pending_;
    std::vector<LogWriter::EventLine> pendingEvents_;  // within pending_
    bool reportsEvents_ = false;
    TimeOfDayStamp eventTime_;  // read at the current event's first line
    std::function<void(std::string_view)> copy_;
};

}  // namespace orvo
