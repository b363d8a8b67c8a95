#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::bench {

// A relay under test as a child process on a free loopback port, its output discarded.
class TargetProcess {
  public:
    // Starts `program` with the arguments that `argumentsFor(port)` gives, and waits until it
    // accepts connections. nullptr when it would not start.
    static std::unique_ptr<TargetProcess> start(
        const std::string& program,
        const std::function<std::vector<std::string>(std::uint16_t)>& argumentsFor);
    ~TargetProcess();

    std::uint16_t port() const { return port_; }
    // Resident memory now, in bytes.
    std::uint64_t residentBytes() const;
    // CPU time used so far (user + system), in seconds.
    double cpuSeconds() const;

  private:
    TargetProcess(pid_t pid, std::uint16_t port) : pid_(pid), port_(port) {}

    pid_t pid_;
    std::uint16_t port_;
};

}  // namespace orvo::bench
