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
//
// DeadPeerLimits: a terminal that vanishes without a word (power cut, Wi-Fi gone) is found within
// a minute, and then ends as any broken connection ends.
// - A registered terminal, at worst: it vanishes just after its last heartbeat was acknowledged;
//   the next heartbeat leaves at most 10 s later (10.5 s with the timer's 5 % slack), and once it
//   has stayed unacknowledged for `unacknowledged` (30 s) the system ends the connection: 40.5 s.
//   Anything else written to it meanwhile only starts the count sooner.
// - An idle connection (not registered, nothing sent to it): the first keepalive probe after
//   keepAliveIdle (15 s) without a segment from its peer, then one every keepAliveInterval (3 s);
//   after keepAliveProbes (5) unanswered ones it ends: 15 s + 5 x 3 s = 30 s. Linux, with the
//   limit on unacknowledged data set, ends it instead at the first probe once 30 s have passed
//   since the peer's last segment, which is the same moment since 15 + 5 x 3 = 30. Windows before
//   Windows 10 1703 cannot set the count and sends 10: 15 s + 10 x 3 s = 45 s.
// - keepAliveIdle is above the heartbeat period: a terminal that acknowledges its heartbeats is
//   never probed.
// - A live terminal that does not read keeps its receive window closed, and the system probes the
//   window instead of sending. Linux times those probes by the limit on unacknowledged data too,
//   even while the terminal answers them, so the limit is suspended while the window is closed:
//   every windowCheckPeriod() (30 s / 6 = 5 s) each connection looks at its window, so a window
//   that closes is seen within 5 s, 25 s before the probes could cut it. Such a terminal stays
//   under the output's own bounds (held, the 64 MiB cut-off). One that vanishes while its window
//   is closed ends when the system stops probing (Linux: after tcp_retries2, 15 unanswered
//   probes, backed off to 2 min apart: 24 min measured) or when 64 MiB wait for it, whichever
//   comes first.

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

// How a peer that vanished without a word is found (the arithmetic is above).
struct DeadPeerLimits {
    // Sent data that stays unacknowledged this long ends the connection.
    std::chrono::milliseconds unacknowledged = std::chrono::seconds(30);
    // A connection without traffic is probed after this long without a segment from its peer...
    std::chrono::seconds keepAliveIdle{15};
    // ...then at this interval, and ends after this many unanswered probes.
    std::chrono::seconds keepAliveInterval{3};
    int keepAliveProbes = 5;

    // How often every connection matches the limit on unacknowledged data to its peer's window.
    std::chrono::milliseconds windowCheckPeriod() const { return unacknowledged / 6; }
};

struct ServerLimits {
    RelayLimits relay;
    OutputLimits output;
    DeadPeerLimits deadPeer;
    // How often the transport looks at its busy sockets itself, as a fallback where the system
    // may not report readiness again (readinessSweepMs()); zero: never.
    std::chrono::milliseconds readinessSweep = std::chrono::milliseconds(readinessSweepMs());
};

// The defaults, with the values that the environment variable ORVO_TEST_LIMITS sets instead,
// e.g. "unsent_budget=1048576,stall_timeout_ms=500,unacknowledged_ms=2000,keepalive_idle_s=1".
// Only tests change the bounds (a test may also put one out of its way, such as keepalive behind
// the heartbeat); unknown or malformed settings are ignored; "readiness_sweep=off" turns the
// fallback sweep off.
ServerLimits serverLimitsFromEnvironment();

}  // namespace orvo
