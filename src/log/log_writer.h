#pragma once

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "log/technician_event_sink.h"

namespace orvo {

// Writes finished diagnostic lines to a stream from a thread of its own, so that a reader that
// is slow or gone never stalls the event loop. The queue is bounded: lines that do not fit, or
// that the stream refuses, are dropped and counted, and once writing works again one line says
// how many were lost. Safe to call from any thread. The technician's events among the lines go
// to an event sink as their lines are written, in order with them, from the same thread.
class LogWriter {
  public:
    // The line of an event within pushed text: [begin, end), its line break included.
    struct EventLine {
        std::size_t begin;
        std::size_t end;
        TechnicianEvent event;
    };

    // Text waiting to be written beyond this is dropped.
    static constexpr std::size_t kMaxQueuedBytes = 1 << 20;
    // A buffer that a burst of lines (a heartbeat to every terminal) grew past this is given
    // back once its lines have left, so that the burst does not stay in memory.
    static constexpr std::size_t kKeptBufferBytes = 64 << 10;

    enum class Mode {
        background,  // a stream that may block, such as standard error on a pipe
        inPlace,     // a file: written at once by the caller, so readers see each line on return
    };

    LogWriter(std::FILE* stream, Mode mode);
    // Gives the writer a moment to finish; a writer stuck on a stream nobody reads is left behind.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues whole lines, each ending with a line break; `events` are those that tell an event.
    void push(std::string_view lines, std::vector<EventLine> events = {});
    // None by default.
    void reportEventsTo(std::shared_ptr<TechnicianEventSink> sink);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orvo
