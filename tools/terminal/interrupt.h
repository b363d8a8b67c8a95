#pragma once

namespace orvo::terminal {

// Ctrl+C (and SIGTERM where there is one) ask the simulator to end; the session checks this
// between short waits, since a signal must not do more than set a flag.
void installInterruptHandler();
bool interruptRequested();

}  // namespace orvo::terminal
