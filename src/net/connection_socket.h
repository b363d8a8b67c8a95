#pragma once

#include <cstddef>
#include <string_view>

#include "net/native_socket.h"
#include "server/relay_actions.h"

namespace orvo {

// What a connection's socket reports. A report is a hint, never a promise: the transport finds
// out what is really there by reading or sending, so a report that comes late, twice or not at
// all for something the transport already took costs nothing.
class ConnectionEvents {
  public:
    // Input, its end or an error may wait.
    virtual void readable(ConnectionId connection) = 0;
    // The socket may take more output, or an error waits.
    virtual void writable(ConnectionId connection) = 0;
    // The system reports that the peer closed or reset the connection (Windows reports this
    // apart from input, also while input is not watched).
    virtual void closeReported(ConnectionId connection) = 0;

  protected:
    ~ConnectionEvents() = default;
};

// One connection's socket as the transport uses it. The relay's own non-blocking sockets
// implement it; the transport's simulation replaces it with sockets whose buffers it controls.
class ConnectionSocket {
  public:
    virtual ~ConnectionSocket() = default;

    virtual SocketResult receive(char* buffer, std::size_t capacity) = 0;
    // Sends the pieces in order, as far as the socket takes them now.
    virtual SocketResult send(const std::string_view* pieces, std::size_t count) = 0;
    // Ends the sending side after what the socket holds; the peer then reads the end of stream.
    virtual void shutDownSending() = 0;
    // Which of the socket's reports reach ConnectionEvents. Only the transport's decision of what
    // the connection does next calls this.
    virtual void watch(bool input, bool output) = 0;
    // Closes the socket: in order, or at once with a reset that throws away what it holds.
    virtual void close(bool withReset) = 0;
    // Keeps the system's limit on unacknowledged data off a peer that is alive but does not read
    // (followPeerWindow in native_socket.h). Asked every few seconds; sockets without the limit
    // have nothing to do.
    virtual void followPeerWindow() {}
};

}  // namespace orvo
