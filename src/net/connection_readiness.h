#pragma once

#include "net/connection_socket.h"
#include "net/native_socket.h"

namespace orvo {

// An event loop that reports a connection socket's readiness straight to its ConnectionEvents,
// without a socket notifier per socket: a notifier is the largest part of what an idle terminal
// costs. The headless relay's loop on Linux offers it; other loops get socket notifiers.
class ConnectionReadiness {
  public:
    // From now until forgetConnection(), readiness of `handle` goes to `events` for `connection`
    // as watchConnection() says; nothing is watched at first.
    virtual void addConnection(SocketHandle handle, ConnectionEvents& events,
                               ConnectionId connection) = 0;
    // As with poll(): while input is watched, an error or hang-up is reported as input; while
    // output is watched, as room for output. With neither, nothing is reported.
    virtual void watchConnection(SocketHandle handle, bool input, bool output) = 0;
    // No report from now on; before the socket is closed.
    virtual void forgetConnection(SocketHandle handle) = 0;

  protected:
    ~ConnectionReadiness() = default;
};

}  // namespace orvo
