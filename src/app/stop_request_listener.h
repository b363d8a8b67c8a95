#pragma once

#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace orvo {

// How this program runs, for a tool that stops it and starts it again afterwards (the
// installer during an upgrade).
struct RunningAs {
    bool headless = false;
    quint16 port = 0;
    // The headless relay's arguments after the program's name, with absolute paths
    // (CommandLine::restartArguments); the console is started again without any.
    QStringList arguments;
};

// Ends the event loop (QCoreApplication::quit) when the operator or the system asks the
// program to stop: SIGINT and SIGTERM on Linux; on Windows Ctrl+C, Ctrl+Break, the console
// closing, sign-off and shutdown, and WM_CLOSE to a hidden window of the class
// "OrvoServerStopRequests" (taskkill without /F, the installer). Such a request asks no exit
// question: whoever sent it has already decided. Lives for as long as the event loop runs;
// create it after the application object.
//
// `reload`, when given, runs on the event loop when the operator asks the program to read its
// files again: SIGHUP on Linux, the message WM_APP + 2 to that window on Windows.
class StopRequestListener {
  public:
    explicit StopRequestListener(RunningAs runningAs, std::function<void()> reload = {});
    ~StopRequestListener();
    StopRequestListener(const StopRequestListener&) = delete;
    StopRequestListener& operator=(const StopRequestListener&) = delete;

  private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace orvo
