#pragma once

namespace orvo {

// The Windows program has no console of its own, so that an operator who starts it from the
// desktop sees no console window. Nothing to do elsewhere.

// Lines written to standard output and error end in "\n" as on every platform, also when they
// are redirected to a file or a pipe.
void writeStandardStreamsAsWritten();

// For the headless relay, the help text and argument errors: started from a console, their
// standard output and error go to that console; output that is redirected to a file or a pipe
// stays where it was sent. The operator console never attaches: the parent console's Ctrl+C or
// close would end it without the exit question, and a launcher's console would stay open.
void useParentConsole();

}  // namespace orvo
