#pragma once

#include "app/command_line.h"

namespace orvo {

// Runs the relay alone on 0.0.0.0 and the command line's port, with its diagnostic lines on
// standard error (and in its log file when given), until the operator or the system asks it to
// stop (StopRequestListener). With a list of known devices, only the terminals listed there are
// admitted and a reload request reads the file again. Returns the process exit code: 0 after a
// stop request, non-zero when the port cannot be bound or the list cannot be read.
int runHeadless(const CommandLine& commandLine);

}  // namespace orvo
