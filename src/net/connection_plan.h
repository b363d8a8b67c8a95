#pragma once

namespace orvo {

// Where a connection is in its life, which runs one way:
//
//   open        its input is read and handled;
//   inputEnded  the peer ended its stream (or the connection broke): nothing more is read, but
//               every complete message received before is still handled;
//   closing     nothing more is handled; the queued output leaves, then the sending side is shut
//               down;
//   lingering   what the peer still sends is read and thrown away until it ends its stream, so
//               that unread input never makes the system reset away the last frames;
//   ended       stopped, waiting to be destroyed when the event loop comes round.
//
// A cut-off and a destroy go straight to ended.
enum class ConnectionPhase { open, inputEnded, closing, lingering, ended };

// Everything the decision of what a connection does next depends on.
struct ConnectionFacts {
    ConnectionPhase phase = ConnectionPhase::open;
    // Its own unsent output reached the low bound: its input is held back until its peer takes it.
    bool held = false;
    bool unsent = false;  // output waits to leave: queued, or offered to the socket and not taken
    // The socket was offered the output and did not take all of it: room is watched for. Output
    // queued since is offered when the loop's pass ends, so it needs no watch of its own.
    bool sendBlocked = false;
    bool unhandled = false;  // complete messages wait for their slice
    // Input may wait unread: it was reported, the input watch was off, or a send failed (the
    // read then finds the end).
    bool inputMayWait = false;
    bool endReported = false;  // the relay has been told of its end
};

enum class NextStep {
    wait,             // for a report of its socket, or for its slice
    read,             // read now (and hand on, or throw away while lingering)
    slice,            // ask for a slice of its unhandled messages
    reportEnd,        // every message before its end is handled: tell the relay
    shutDownSending,  // everything queued has left: end the sending side, then linger
    finish,           // nothing more to do: close in order
};

struct ConnectionPlan {
    bool watchInput = false;
    bool watchOutput = false;
    NextStep next = NextStep::wait;
};

// What a connection does next and which of its socket's reports it needs, from its state alone.
ConnectionPlan planFor(const ConnectionFacts& facts);

}  // namespace orvo
