#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::bench {

// A relay under test as a child process on a free loopback port, its output discarded.
class TargetProcess {
  public:
    // Starts `program` (a path, or a name looked up in PATH) with the arguments that
    // `argumentsFor(port)` gives, and waits until it accepts connections, at most `startTime`
    // (a relay under valgrind starts slowly). nullptr when it would not start.
    static std::unique_ptr<TargetProcess> start(
        const std::string& program,
        const std::function<std::vector<std::string>(std::uint16_t)>& argumentsFor,
        std::chrono::milliseconds startTime = std::chrono::seconds(5));
    ~TargetProcess() { stop(); }

    // Asks the relay to end (SIGTERM) and waits for it at most `patience`, then kills it. True
    // when it ended by itself.
    bool stop(std::chrono::milliseconds patience = std::chrono::seconds(5));

    pid_t pid() const { return pid_; }
    std::uint16_t port() const { return port_; }
    // Resident memory now, in bytes.
    std::uint64_t residentBytes() const;
    // CPU time used so far (user + system), in seconds.
    double cpuSeconds() const;

  private:
    TargetProcess(pid_t pid, std::uint16_t port) : pid_(pid), port_(port) {}

    pid_t pid_;
    std::uint16_t port_;
    bool running_ = true;
};

}  // namespace orvo::bench
