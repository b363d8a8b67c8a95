#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "target_process.h"

namespace orvo::bench {

// A relay run under callgrind with its instrumentation off, so that start-up, registration and
// warm-up are not counted; it is switched on for the measured stretch only (callgrind_control,
// which reaches the process through valgrind's gdbserver even while it waits in epoll_wait).
// The relay's own binary runs, unchanged; the profile of the stretch stays in `outFile` for
// callgrind_annotate.
class CallgrindTarget {
  public:
    // nullptr when valgrind or the relay would not start (see `outFile`.log).
    static std::unique_ptr<CallgrindTarget> start(
        const std::string& program,
        const std::function<std::vector<std::string>(std::uint16_t)>& argumentsFor,
        const std::string& outFile);

    std::uint16_t port() const { return process_->port(); }
    // The relay's process: valgrind runs it as its own.
    pid_t pid() const { return process_->pid(); }
    // Switches the counting on or off; returns once callgrind has done so.
    bool instrument(bool on);
    // Ends the relay and reads the instructions counted in all: nullopt when the profile was
    // not written.
    std::optional<std::uint64_t> stopAndCount();

  private:
    CallgrindTarget(std::unique_ptr<TargetProcess> process, std::string outFile)
        : process_(std::move(process)), outFile_(std::move(outFile)) {}

    std::unique_ptr<TargetProcess> process_;
    std::string outFile_;
};

}  // namespace orvo::bench
