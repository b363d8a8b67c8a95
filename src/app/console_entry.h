#pragma once

#include "app/command_line.h"

namespace orvo {

// The console application's names and version. No display name is set: the platform would add
// it to every window caption ("… — 오르보"), the Yes/No question's included.
void nameConsoleApplication();

// Where the console writes its diagnostic lines besides standard error: logs/orvo-server.log in
// the per-user application data that stays on this computer (on Windows %LOCALAPPDATA%, not the
// roaming profile, which would carry megabytes of one PC's log to every sign-in).
QString defaultLogFilePath();

// Runs the operator console: start-up sequence, application frame, relay. Returns the exit code.
int runConsole(int argc, char* argv[], const CommandLine& commandLine);

}  // namespace orvo
