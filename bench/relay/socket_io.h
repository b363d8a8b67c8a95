#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::bench {

// A listening TCP socket on 127.0.0.1:port (0: any free port), non-blocking; -1 on failure.
int listenOnLoopback(std::uint16_t port);
std::uint16_t localPort(int fd);
// A blocking connect to 127.0.0.1:port, then non-blocking with TCP_NODELAY; -1 on failure.
// `from` is the local address (host order) to connect from: any of 127.0.0.0/8.
int connectToLoopback(std::uint16_t port, std::uint32_t from = 0x7F000001);
void makeNonBlocking(int fd);
void setNoDelay(int fd);
// Raises the open-file limit to its hard maximum; returns the limit now in force.
std::uint64_t raiseOpenFileLimit();

// Bytes waiting to be written to one non-blocking socket, sent with as few calls as possible.
class OutputQueue {
  public:
    void append(std::string_view bytes) { pending_.append(bytes); }
    bool empty() const { return sent_ == pending_.size(); }
    // Writes what the socket takes now. Returns false when the connection failed.
    bool flush(int fd);

  private:
    std::string pending_;
    std::size_t sent_ = 0;
};

}  // namespace orvo::bench
