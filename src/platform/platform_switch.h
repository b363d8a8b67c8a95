#pragma once

#include <optional>

namespace orvo {

// Whether the console lives in a system tray: the window hides to the tray once the home screen
// exists and the tray icon brings it back. True where the platform offers a tray (always on
// Windows, on Linux desktops that have one); tests choose the path with the override.
bool usesSystemTray();
void setSystemTrayOverride(std::optional<bool> useTray);

}  // namespace orvo
