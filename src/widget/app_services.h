#pragma once

#include <QString>
#include <functional>

namespace orvo {

class DiagnosticLog;
class PClient;
class Preferences;
class ScreenStack;
class SystemTray;
class TcpServer;
class WindowManager;

// What the frame gives every screen: the one registry and relay server of the program, the
// screen stack with its named routes, the tray and the window.
struct AppServices {
    DiagnosticLog& log;
    PClient& clients;
    TcpServer& server;
    ScreenStack& navigator;
    SystemTray& tray;
    WindowManager& window;
    Preferences& preferences;
    // The account service's base URL from the command line; empty when not given.
    QString accountUrl;
    // Ends the program: the exit question first while the relay serves or a signed-in screen
    // is shown.
    std::function<void()> requestExit;
    // The relay is started by the first home screen; later home screens show it as it is.
    bool relayStarted = false;
    // The notification that the program goes on in the tray is shown once per program run.
    bool trayNoticeShown = false;
};

}  // namespace orvo
