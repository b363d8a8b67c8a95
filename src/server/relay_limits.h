#pragma once

#include <chrono>
#include <cstddef>

namespace orvo {

// The bounds that keep one buggy or hostile terminal from bloating or stalling the relay. The
// defaults lie far above what real terminals send; tests lower them.
struct RelayLimits {
    // An incomplete message larger than this closes its connection.
    std::size_t maxIncompleteMessage = 32u << 20;
    // Incomplete messages of all connections together; beyond it the largest holder of the peer
    // address that holds the most is cut.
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

    // With the store's list on, connections that have not registered are few and short-lived:
    // each holds at most this much of an incomplete message (a registration is some hundred
    // bytes),
    std::size_t unregisteredIncompleteMessage = 64u << 10;
    // is closed when it has not registered this long after it was accepted (a terminal registers
    // as soon as it has connected),
    std::chrono::milliseconds registrationDeadline = std::chrono::seconds(10);
    // and at most this many are open at once per peer address (a terminal has one connection).
    std::size_t unregisteredPerAddress = 8;

    // Lines about what peers cause (bad pieces, refusals, cut-offs, new connections) in each
    // window of PeerLineLimit: per address, and all addresses together.
    std::size_t peerLinesPerAddress = 20;
    std::size_t peerLinesInAll = 40;
};

}  // namespace orvo
