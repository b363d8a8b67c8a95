#pragma once

#include <memory>

#include "net/connection_socket.h"

namespace orvo {

// Reports one connection's readiness to ConnectionEvents on the event loop: input (with its end
// and errors) while input is watched, room for output while output is watched. On Windows the
// peer's close or reset is reported at any time (closeReported), watched or not, and no report
// depends on the system repeating one. Stop it (or destroy it) before closing its socket.
class SocketWatch {
  public:
    SocketWatch(SocketHandle handle, ConnectionId connection, ConnectionEvents& events);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // Does nothing once stopped.
    void watch(bool input, bool output);
    // No report from now on.
    void stop();

    // What each platform keeps; its own file defines it.
    struct Platform;

  private:
    std::unique_ptr<Platform> platform_;
};

}  // namespace orvo
