#pragma once

#include <chrono>
#include <cstddef>

#include "server/relay_limits.h"

namespace orvo {

// The bounds of the transport's output.
struct OutputLimits {
    // A terminal that stopped reading is cut off once this much output waits for it (frames it
    // shares with others counted in full).
    std::size_t maxPendingOutput = 64u << 20;
    // Unsent output of all connections together (a shared frame counted once); beyond it the
    // connection with the most unsent output is cut first.
    std::size_t unsentBudget = 512u << 20;
    // A connection whose own unsent output reaches this is not read or handled further until
    // its peer has taken enough.
    std::size_t readPauseOutput = 1u << 20;
    // A connection that closes sends what is queued and waits for its peer's end at most this
    // long.
    std::chrono::milliseconds closingDeadline = std::chrono::seconds(5);
};

struct ServerLimits {
    RelayLimits relay;
    OutputLimits output;
};

// The defaults, with the values that the environment variable ORVO_TEST_LIMITS sets instead,
// e.g. "unsent_budget=1048576,stall_timeout_ms=500". Only tests lower the bounds; unknown or
// malformed settings are ignored.
ServerLimits serverLimitsFromEnvironment();

}  // namespace orvo
