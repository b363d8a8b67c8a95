#pragma once

#include <QString>
#include <functional>

namespace orvo {

class DiagnosticLog;
class PClient;
class Preferences;
class RelayControl;
class ScreenStack;

// What the frame gives every screen: the one registry and relay of the program and the screen
// stack with its named routes.
struct AppServices {
    DiagnosticLog& log;
    PClient& clients;
    RelayControl& relay;
    ScreenStack& navigator;
    Preferences& preferences;
    // The account service's base URL from the command line; empty when not given.
    QString accountUrl;
    // Ends the program: the exit question first while the relay serves or a signed-in screen
    // is shown.
    std::function<void()> requestExit;
};

}  // namespace orvo
