#include "net/readiness_sweep.h"

#include "net/listener.h"
#include "net/transport.h"

namespace orvo {

ReadinessSweep::ReadinessSweep(Listener& listener, Transport& transport,
                               std::chrono::milliseconds period)
    : listener_(listener), transport_(transport) {
    connect(&timer_, &QTimer::timeout, this, &ReadinessSweep::sweep);
    timer_.start(period);
}

void ReadinessSweep::sweep() {
    listener_.acceptPending();
    // A connection that reported a moment ago may have more that was not reported.
    transport_.lookAtBusyConnections(std::chrono::steady_clock::now() - std::chrono::seconds(1));
}

}  // namespace orvo
