#pragma once

#include <QString>
#include <functional>

namespace orvo {

class DiagnosticLog;
class PClient;
class Preferences;
class RelayControl;
class ScreenStack;

// What the frame gives every screen: the one registry and relay of the program, the screen
// stack with its named routes and the program's question.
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
    // The program's Yes/No question under its caption; returns kAnswerYes for Yes. It runs an
    // event loop of its own: a control asks it through askAfterPress.
    std::function<int(const QString& question)> ask;
};

}  // namespace orvo
