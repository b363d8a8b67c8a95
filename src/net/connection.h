#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "net/native_socket.h"
#include "net/output_queue.h"
#include "server/relay_actions.h"

namespace orvo {

class SocketWatch;

// What a connection's socket reports to the transport.
class ConnectionEvents {
  public:
    virtual void readable(ConnectionId connection) = 0;
    virtual void writable(ConnectionId connection) = 0;

  protected:
    ~ConnectionEvents() = default;
};

// One terminal's TCP connection as the transport keeps it: the socket, its output queue and
// where it is in its life. The life of every connection runs one way:
//
//   open        its input is read and handled;
//   inputEnded  the peer ended its stream (or the connection broke): nothing more is read, but
//               every complete message received before is still handled;
//   closing     nothing more is handled; the queued output leaves, then the sending side is
//               shut down;
//   lingering   what the peer still sends is read and thrown away until it ends its stream, so
//               that unread input never makes the system reset away the last frames;
//
//   ended       stopped, waiting to be destroyed when the event loop comes round;
//
// and its socket is closed when the transport destroys it, at the latest at its deadline. A
// cut-off and a destroy go straight to ended.
class Connection {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Phase { open, inputEnded, closing, lingering, ended };

    Connection(ConnectionId id, SocketHandle handle, OutputMemory& memory,
               ConnectionEvents& events);
    // Closes the socket, with a reset unless it was stopped gracefully.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionId id() const { return id_; }
    Phase phase() const { return phase_; }
    bool isOpen() const { return phase_ == Phase::open; }
    // Input is handled while the connection is open or its peer has only ended its stream.
    bool handlesInput() const { return phase_ == Phase::open || phase_ == Phase::inputEnded; }
    bool takesOutput() const { return handlesInput() || phase_ == Phase::closing; }

    SocketResult receive(char* buffer, std::size_t capacity);
    // When the socket last reported anything.
    Clock::time_point lastReport() const { return lastReport_; }
    void noteReport(Clock::time_point now) { lastReport_ = now; }
    // Whether the socket's input wakes the transport.
    void watchInput(bool on);

    void queue(std::string_view bytes) { output_.pushCopy(bytes); }
    void queueShared(const SharedBytes& bytes) { output_.push(bytes); }
    // Offers the queued output to the socket. done: all of it left; wouldBlock: the rest waits
    // and the socket tells when it takes more; endOfStream or failed: the peer cannot take it,
    // and the output is thrown away.
    SocketResult flush();
    // What the peer has not taken yet.
    std::size_t unsentBytes() const { return output_.bytes(); }

    void endInput() { phase_ = Phase::inputEnded; }
    void startClosing(Clock::time_point deadline);
    // Shuts the sending side down; what the peer still sends is then read and dropped.
    void startLingering();
    Clock::time_point deadline() const { return deadline_; }
    enum class Close { gracefully, withReset };
    // Ends everything at once: nothing more is read, and the output is thrown away; the socket
    // is closed as `how` says when the connection is destroyed.
    void stop(Close how);

    // Whether the relay has been told of the connection's end.
    bool endReported() const { return endReported_; }
    void markEndReported() { endReported_ = true; }
    // Whether output queued during this event waits to be offered to the socket.
    bool awaitsFlush() const { return awaitsFlush_; }
    void setAwaitsFlush(bool awaits) { awaitsFlush_ = awaits; }

  private:
    ConnectionId id_;
    SocketHandle handle_;
    std::unique_ptr<SocketWatch> input_;
    std::unique_ptr<SocketWatch> output_watch_;  // made the first time the socket is full
    OutputQueue output_;
    ConnectionEvents& events_;
    Phase phase_ = Phase::open;
    Close close_ = Close::withReset;
    bool endReported_ = false;
    bool awaitsFlush_ = false;
    Clock::time_point deadline_{};
    Clock::time_point lastReport_{};
};

}  // namespace orvo
