#pragma once

#include <QTcpSocket>
#include <string>
#include <string_view>

namespace orvo::terminal {

// One terminal connection used synchronously: the simulator does one thing at a time.
class TerminalConnection {
  public:
    // Connects within the timeout; on failure returns a one-line reason.
    std::string open(const std::string& host, std::uint16_t port, int timeoutMs);
    // Writes every byte; on failure returns a one-line reason.
    std::string send(std::string_view bytes);

    enum class Read { data, timeout, closed };
    // Waits at most timeoutMs for bytes and appends what arrived to `received`.
    Read receive(int timeoutMs, std::string& received);

  private:
    QTcpSocket socket_;
};

}  // namespace orvo::terminal
