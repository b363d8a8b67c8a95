#pragma once

#include "server/technician_event.h"

namespace orvo {

// Where the diagnostic log hands the technician's events besides their lines: the system's own
// log (platform/system_event_log.h), or a test's recorder.
class TechnicianEventSink {
  public:
    virtual ~TechnicianEventSink() = default;

    // True when what it takes reaches the reader of standard error itself (systemd's journal,
    // which reads a service's standard error): a line whose event it took is not written there.
    virtual bool replacesStandardError() const = 0;
    // Hands one event on, from any thread; false when it was not taken. Its line and field
    // values have their control characters escaped already.
    virtual bool report(const TechnicianEvent& event) = 0;
};

}  // namespace orvo
