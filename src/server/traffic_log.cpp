#include "server/traffic_log.h"

#include <utility>

namespace orvo {

void TrafficLog::recordEntry(MsgHeader header) {
    entries_.push_front(std::move(header));
    ++recorded_;
    if (entries_.size() > kMaxEntries) entries_.pop_back();
}

}  // namespace orvo
