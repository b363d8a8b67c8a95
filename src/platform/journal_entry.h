#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/technician_event.h"

namespace orvo {

// The kind's MESSAGE_ID in the journal: 32 hex digits, fixed for good (made once with a random
// 128-bit id each), so that alerts and `journalctl MESSAGE_ID=...` find the kind in any release.
std::string_view journalMessageId(TechnicianEventKind kind);

// The event as one journal entry, each field "NAME=value": MESSAGE (its line), MESSAGE_ID,
// PRIORITY (its level as a syslog priority), SYSLOG_IDENTIFIER (as the program's lines on
// standard error have it), then the event's own fields.
std::vector<std::string> journalEntry(const TechnicianEvent& event);

}  // namespace orvo
