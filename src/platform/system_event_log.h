#pragma once

#include <memory>

#include "log/technician_event_sink.h"

namespace orvo {

// The system's own log for the technician's events, where there is one the program writes to:
// the Windows Event Log (the source "orvo-server" of the Application log, which the installer
// registers with the program's message table), or systemd's journal when it reads standard
// error (a service); nullptr elsewhere (a terminal, a pipe, a file, a system without either).
std::shared_ptr<TechnicianEventSink> systemEventLog();

}  // namespace orvo
