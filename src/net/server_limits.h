#pragma once

// Why the bounds below and in RelayLimits have the values they have.
//
// Memory: what the relay holds for its peers stays within unsentBudget + incompleteBudget =
// 512 MiB + 256 MiB = 768 MiB, give or take what one step adds before the largest holder is cut
// (one read of 64 KiB for the incomplete messages; one slice's output for the unsent ones). Data
// in the kernel's socket buffers is not counted: the system bounds it per socket (a few MiB each
// with Linux's defaults).
//
// maxPendingOutput (64 MiB): a connection's own replies stop being read once readPauseOutput
// (1 MiB) waits unsent, so its own traffic leaves it at about 1 MiB + one slice's output, far
// below the cut-off; only other terminals' traffic that its peer does not take reaches 64 MiB.
// A message of the largest size (maxIncompleteMessage, 32 MiB) is half of it: one such message
// waiting for a slow reader never cuts it.
//
// unsentBudget (512 MiB): eight connections at the per-connection cut-off, counting each
// shared frame once; it only comes into play when many slow readers hold output together.
//
// readPauseOutput (1 MiB): a peer that sends without reading its replies is held back by TCP
// (its requests stay in the socket buffers) at a 64th of the cut-off, so it is never cut for
// them.
//
// maxIncompleteMessage (32 MiB) and incompleteBudget (256 MiB): eight connections may each be in
// the middle of a message of the largest size before the one holding most is cut.
//
// incompleteStallTimeout (5 min): bounds how long a peer that went silent mid-message holds its
// share of incompleteBudget. The relay's tick runs every second (a quarter of the shortest time
// it watches, at most 1 s), so such a message goes within a second of the timeout.
//
// Shared fairly: when incompleteBudget or unsentBudget is exceeded, the connection cut is the
// largest one of the peer address that holds the most (FairCut), so a stranger's many
// connections cannot make the relay cut a terminal of another address.
//
// With the store's list on (RelayLimits): a connection that has not registered holds at most
// 64 KiB of an incomplete message, is closed 10 s after it was accepted (the tick makes it 10 to
// 11 s) and is one of at most 8 per address. Strangers on one address then hold at most
// 8 × 64 KiB = 512 KiB of incompleteBudget and 8 descriptors at a time, and each of them for
// 11 s at most.
//
// closingDeadline (5 s): bounds how long a connection being closed keeps its descriptor and up to
// maxPendingOutput of queue while its peer takes what is left.

#include <chrono>
#include <cstddef>

#include "net/native_socket.h"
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
    // At the program's end every connection closes in order within this, as one deadline for
    // all: well inside the time Windows gives a console that is closed or a session that ends.
    std::chrono::milliseconds exitDeadline = std::chrono::seconds(3);
};

struct ServerLimits {
    RelayLimits relay;
    OutputLimits output;
    // How often the transport looks at its busy sockets itself, as a fallback where the system
    // may not report readiness again (readinessSweepMs()); zero: never.
    std::chrono::milliseconds readinessSweep = std::chrono::milliseconds(readinessSweepMs());
};

// The defaults, with the values that the environment variable ORVO_TEST_LIMITS sets instead,
// e.g. "unsent_budget=1048576,stall_timeout_ms=500". Only tests lower the bounds; unknown or
// malformed settings are ignored; "readiness_sweep=off" turns the fallback sweep off.
ServerLimits serverLimitsFromEnvironment();

}  // namespace orvo
