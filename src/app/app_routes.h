#pragma once

#include <QString>

namespace orvo {

struct AppServices;
class ScreenStack;
class SystemTray;

// The named routes of the frame: "/home", "/device", "/login" and "/setting". A route whose
// screen is not built into the program is left out, and opening it does nothing. Every new home
// screen takes the window to the tray.
void registerRoutes(ScreenStack& navigator, AppServices& services, SystemTray& tray);

// "/login" once the sign-in screen is registered; until then "/home".
QString firstRoute(const ScreenStack& navigator);

}  // namespace orvo
