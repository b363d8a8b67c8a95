#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace orvo {

// Writes finished diagnostic lines to a stream from a thread of its own, so that a reader that
// is slow or gone never stalls the event loop. The queue is bounded: lines that do not fit, or
// that the stream refuses, are dropped and counted, and once writing works again one line says
// how many were lost. Safe to call from any thread.
class LogWriter {
  public:
    // Text waiting to be written beyond this is dropped.
    static constexpr std::size_t kMaxQueuedBytes = 1 << 20;

    enum class Mode {
        background,  // a stream that may block, such as standard error on a pipe
        inPlace,     // a file: written at once by the caller, so readers see each line on return
    };

    LogWriter(std::FILE* stream, Mode mode);
    // Gives the writer a moment to finish; a writer stuck on a stream nobody reads is left behind.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues whole lines, each ending with a line break.
    void push(std::string_view lines);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orvo
