#pragma once

#include <chrono>

#include "net/connection_socket.h"
#include "net/socket_watch.h"

namespace orvo {

// A connection's socket as the operating system has it, reported on by a SocketWatch.
class NativeConnectionSocket final : public ConnectionSocket {
  public:
    // `unacknowledged`: the limit acceptConnection() gave the socket.
    NativeConnectionSocket(SocketHandle handle, ConnectionId connection, ConnectionEvents& events,
                           std::chrono::milliseconds unacknowledged)
        : handle_(handle), watch_(handle, connection, events), unacknowledged_(unacknowledged) {}
    // Without close(): reset, as for a connection that was never finished.
    ~NativeConnectionSocket() override { close(true); }

    SocketResult receive(char* buffer, std::size_t capacity) override {
        return receiveSome(handle_, buffer, capacity);
    }
    SocketResult send(const std::string_view* pieces, std::size_t count) override {
        drained_ = false;
        return sendGathered(handle_, pieces, count);
    }
    void shutDownSending() override { orvo::shutDownSending(handle_); }
    void watch(bool input, bool output) override { watch_.watch(input, output); }
    void close(bool withReset) override;
    // A socket that had drained when last asked and has sent nothing since is not asked again:
    // most idle terminals cost no system call.
    void followPeerWindow() override {
        if (drained_ && !limitSuspended_) return;
        const PeerWindow window = orvo::followPeerWindow(handle_, unacknowledged_, limitSuspended_);
        limitSuspended_ = window.suspended;
        drained_ = window.drained;
    }

  private:
    SocketHandle handle_;
    SocketWatch watch_;
    std::chrono::milliseconds unacknowledged_;
    bool limitSuspended_ = false;
    bool drained_ = false;
};

}  // namespace orvo
