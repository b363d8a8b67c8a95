#pragma once

#include <chrono>
#include <string_view>

#include "server/technician_event.h"

namespace orvo {

// What the transport needs of the program around it: the time, the event loop and the log. The
// relay's TCP server provides it on Qt's event loop; the transport's simulation provides a clock
// and a loop of its own.
class TransportHost {
  public:
    using Clock = std::chrono::steady_clock;

    virtual Clock::time_point now() const = 0;
    // Asks for Transport::runPendingWork() soon, from the event loop, after what waits there now.
    virtual void postPendingWork() = 0;
    // Asks for Transport::endPass() once the event loop's current pass has handled what it
    // found, before the loop waits again. Asked at most once per pass.
    virtual void askForPassEnd() = 0;
    // Asks for Transport::closeOverdue() now and then while connections wait for their deadline.
    virtual void watchDeadlines(bool on) = 0;
    virtual void log(std::string_view line) = 0;
    // A line that tells the technician of an event (DiagnosticLog::writeEvent).
    virtual void logEvent(const TechnicianEvent& event) = 0;
    // The end of a pass of the event loop: its lines leave.
    virtual void flushLog() = 0;
    // The relay's state changed during an event.
    virtual void stateChanged() = 0;

  protected:
    ~TransportHost() = default;
};

}  // namespace orvo
