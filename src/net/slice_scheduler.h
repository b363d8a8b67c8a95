#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <unordered_set>

#include "server/relay_actions.h"

namespace orvo {

// The connections whose received messages wait for their next slice. Each gets one slice per
// turn, in the order they asked; a turn is posted to the event loop, so that other sockets, the
// timers and the console are served between turns.
class SliceScheduler : public QObject {
    Q_OBJECT

  public:
    using Serve = std::function<void(ConnectionId)>;
    explicit SliceScheduler(Serve serve) : serve_(std::move(serve)) {}

    // Asks for one more slice; a connection that waits already keeps its place.
    void add(ConnectionId connection);

  private:
    void runTurn();

    Serve serve_;
    std::deque<ConnectionId> waiting_;
    std::unordered_set<ConnectionId> queued_;
    bool turnPosted_ = false;
};

}  // namespace orvo
