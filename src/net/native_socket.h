#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

struct DeadPeerLimits;

// The relay's sockets, as the operating system has them: a POSIX descriptor or a Winsock
// SOCKET. Every socket is non-blocking; no call here waits.
using SocketHandle = qintptr;
inline constexpr SocketHandle kNoSocket = -1;

// What a socket call came to, sorted by what its caller does next.
enum class SocketOutcome {
    done,         // bytes moved (or a connection accepted)
    wouldBlock,   // nothing now; the socket's notifier says when to try again
    endOfStream,  // the peer ended its stream, or the connection was reset or broken
    transient,    // accept only: this attempt failed for reasons of its own; try the next
    exhausted,    // accept only: out of descriptors, buffers or memory; back off
    failed,       // anything else; `error` and socketErrorText() say what
};

struct SocketResult {
    SocketOutcome outcome = SocketOutcome::done;
    std::size_t bytes = 0;  // moved by a receive or a send
    int error = 0;          // the system's error code where the outcome is not done
};

struct AcceptedSocket {
    SocketResult result;
    SocketHandle handle = kNoSocket;
    std::string peerAddress;  // dotted decimal
    std::uint16_t peerPort = 0;
};

// Opens a listening TCP socket on 0.0.0.0 at the port (0: any free port) with the largest
// backlog the system allows: many terminals come back at once after a power cut in the store.
// On failure returns kNoSocket and sets `error` to the reason.
SocketHandle openListeningSocket(std::uint16_t port, std::string& error);
std::uint16_t boundPort(SocketHandle listener);
// Accepts one waiting connection, already non-blocking, with small writes not delayed, and with
// keepalive and a limit on unacknowledged data that end it once its peer has vanished.
AcceptedSocket acceptConnection(SocketHandle listener, const DeadPeerLimits& deadPeer);
// What followPeerWindow() found.
struct PeerWindow {
    bool suspended = false;  // the limit on unacknowledged data is suspended now
    // Nothing sent waits in the system, in flight or unsent: the window cannot close on waiting
    // output before more is sent.
    bool drained = false;
};
// Keeps the limit on unacknowledged data (`unacknowledged`) from cutting a peer that is alive but
// does not read: while its receive window is closed and output waits, the limit is suspended
// (`suspended` says whether it is now).
PeerWindow followPeerWindow(SocketHandle socket, std::chrono::milliseconds unacknowledged,
                            bool suspended);
SocketResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity);
// Sends the pieces in order with one call, as far as the socket takes them now.
SocketResult sendGathered(SocketHandle socket, const std::string_view* pieces, std::size_t count);
// The most pieces one sendGathered takes; the rest waits for the next call.
inline constexpr std::size_t kMaxGatheredPieces = 64;
// Ends the sending side after what the socket holds; the peer then reads the end of stream.
void shutDownSending(SocketHandle socket);
void closeSocket(SocketHandle socket);
// Closes at once with a reset, throwing away what the socket holds in both directions.
void resetAndClose(SocketHandle socket);
std::string socketErrorText(int error);

// How often the transport looks at its busy sockets itself, or zero where it need not. Windows
// reports a socket's readiness as one message per event, and Qt's dispatcher stops and restarts
// the reports around every activation: Windows posts again what happened meanwhile, Wine does
// not, and a terminal's input, output room or end would wait for the next event, or forever.
int readinessSweepMs();

}  // namespace orvo
