#include "net/slice_scheduler.h"

#include <utility>

namespace orvo {

void SliceScheduler::add(ConnectionId connection) {
    if (!queued_.insert(connection).second) return;
    waiting_.push_back(connection);
    if (std::exchange(turnPosted_, true)) return;
    QMetaObject::invokeMethod(this, &SliceScheduler::runTurn, Qt::QueuedConnection);
}

void SliceScheduler::runTurn() {
    turnPosted_ = false;
    // Only those that waited when the turn began; a connection that asks again waits for the
    // next turn.
    for (std::size_t turns = waiting_.size(); turns > 0; --turns) {
        const ConnectionId connection = waiting_.front();
        waiting_.pop_front();
        queued_.erase(connection);
        serve_(connection);
    }
}

}  // namespace orvo
