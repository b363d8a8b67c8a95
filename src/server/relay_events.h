#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/relay_actions.h"

namespace orvo {

// What the transport tells the relay of its connections, and the little it asks back. The relay
// server implements it; the transport's simulation puts a model relay in its place.
class RelayEvents {
  public:
    using Clock = std::chrono::steady_clock;

    virtual void connectionOpened(ConnectionId connection, std::string_view peerAddress,
                                  std::uint16_t peerPort) = 0;
    // Handles the first slice of the messages the bytes complete.
    virtual void bytesReceived(ConnectionId connection, std::string_view bytes) = 0;
    // True while complete messages of the connection wait for their slice.
    virtual bool hasUnhandledMessages(ConnectionId connection) const = 0;
    virtual void handleMoreMessages(ConnectionId connection) = 0;
    // The transport reads the connection (true) or holds its input back (false): time held back
    // does not count as a stall of its incomplete message.
    virtual void readingChanged(ConnectionId connection, bool reading, Clock::time_point now) = 0;
    virtual void connectionError(ConnectionId connection) = 0;
    // The transport cut the connection off: nothing more of it is handled, not even the rest of
    // a slice in progress. Changes only that connection's state, so the transport may call it
    // from within an action.
    virtual void stopHandling(ConnectionId connection) = 0;
    // Every message the connection delivered has been handled; it is gone for the relay.
    virtual void connectionEnded(ConnectionId connection) = 0;
    // The terminal behind a connection as an operator finds it, for diagnostic lines.
    virtual std::string describeTerminal(ConnectionId connection) const = 0;
    // A line about what a peer caused (a cut-off, output thrown away): written only while the
    // peer's address has its share of such lines left.
    virtual void logAboutPeer(std::string_view peerAddress, std::string_view line) = 0;
    // The line, and the technician's event, of a connection cut off for the reason; `terminal`
    // names it as the lines do. Limited per peer address as logAboutPeer is.
    virtual void logCutOff(ConnectionId connection, std::string_view peerAddress,
                           std::string_view reason, std::string_view terminal) = 0;

  protected:
    ~RelayEvents() = default;
};

}  // namespace orvo
