#pragma once

namespace orvo {

// The operating system the program behaves for. Screens take it as a value, so tests can run
// the Windows behaviour (questions, updater start, on-screen keyboard) on any machine.
enum class HostPlatform { Windows, Android, Other };

// The platform this program was built for.
HostPlatform runningPlatform();

}  // namespace orvo
