#pragma once

#include <chrono>
#include <cstddef>

namespace orvo {

// The bounds that keep one buggy or hostile terminal from bloating or stalling the relay. The
// defaults lie far above what real terminals send; tests lower them.
struct RelayLimits {
    // An incomplete message larger than this closes its connection.
    std::size_t maxIncompleteMessage = 32u << 20;
    // Incomplete messages of all connections together; beyond it the largest holder is cut.
    std::size_t incompleteBudget = 256u << 20;
    // An incomplete message that receives no byte for this long is dropped with its connection.
    std::chrono::milliseconds incompleteStallTimeout = std::chrono::minutes(5);
    // Texts the server keeps (device id, business status, sales date): a message with a longer
    // one is dropped as a bad piece.
    std::size_t maxKeptText = 1024;
    // Work one connection may do before the others get their turn: each message counts one,
    // and so does each frame it makes the server write.
    std::size_t workPerSlice = 4096;
    // Output one connection's slice may make the server write, to all receivers together.
    std::size_t outputPerSlice = 1u << 20;
};

}  // namespace orvo
