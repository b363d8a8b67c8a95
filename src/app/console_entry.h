#pragma once

#include "app/command_line.h"

namespace orvo {

// Runs the operator console: start-up sequence, application frame, relay. Returns the exit code.
int runConsole(int argc, char* argv[], const CommandLine& commandLine);

}  // namespace orvo
