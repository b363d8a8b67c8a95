#pragma once

#include <cstdio>

#include "terminal/terminal_options.h"

namespace orvo::terminal {

inline constexpr int kExitDone = 0;
inline constexpr int kExitConnectionFailed = 1;
inline constexpr int kExitBadArguments = 2;

// Runs listen or send as the options say, printing received messages to `out` and the
// simulator's own notes to `err`. Returns the exit status.
int runSession(const TerminalOptions& options, std::FILE* out, std::FILE* err);

}  // namespace orvo::terminal
