#pragma once

#include "log/diagnostic_log.h"

namespace orvo {

// The sign-in screen's keyboard button: on Windows starts the operating system's on-screen
// keyboard "osk.exe" without arguments and without watching it, and writes a line to `log` when
// it cannot be started. Other platforms have no such program: the call does nothing there.
void openOnScreenKeyboard(DiagnosticLog* log);

}  // namespace orvo
