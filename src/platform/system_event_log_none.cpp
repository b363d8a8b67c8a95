#include "platform/system_event_log.h"

namespace orvo {

// No system log to write to here: the lines say it all.
std::shared_ptr<TechnicianEventSink> systemEventLog() {
    return nullptr;
}

}  // namespace orvo
