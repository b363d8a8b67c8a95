#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/technician_event.h"

namespace orvo {

// Connections are opaque to the relay core; the transport hands out the ids.
using ConnectionId = std::uint64_t;

// Bytes written to several connections, stored once and shared by all of them.
using SharedBytes = std::shared_ptr<const std::string>;

// What the relay core asks of the transport. No call may re-enter the core: an end that a
// close or destroy causes is reported later, as an event of its own.
class RelayActions {
  public:
    virtual ~RelayActions() = default;

    // Queues bytes on the connection's output; the write is never awaited.
    virtual void write(ConnectionId connection, std::string_view bytes) = 0;
    // The same for a large frame that goes to many connections: kept, not copied.
    virtual void writeShared(ConnectionId connection, const SharedBytes& bytes) = 0;
    // Shuts the sending side down once the queued output has been sent.
    virtual void close(ConnectionId connection) = 0;
    // Closes both directions at once.
    virtual void destroy(ConnectionId connection) = 0;
    // One diagnostic line, without its line break.
    virtual void log(std::string_view line) = 0;
    // The same for a line that tells the technician of an event: it also goes where the
    // platform's tools look.
    virtual void logEvent(const TechnicianEvent& event) = 0;
    // The server's state (status, business status, traffic log) changed during this event.
    virtual void stateChanged() = 0;
};

}  // namespace orvo
