#pragma once

namespace orvo {

// Starts the operating system's on-screen keyboard "osk.exe" without arguments and without
// watching it. Returns false when it cannot be started.
bool startOnScreenKeyboard();

}  // namespace orvo
