#pragma once

#include <memory>

namespace orvo {

// Ends the event loop (QCoreApplication::quit) when the operator or the system asks the
// headless program to stop: SIGINT and SIGTERM on Linux; on Windows Ctrl+C, Ctrl+Break, the
// console closing, sign-off and shutdown, and WM_CLOSE (taskkill without /F). Lives for as
// long as the event loop runs; create it after the application object.
class StopRequestListener {
  public:
    StopRequestListener();
    ~StopRequestListener();
    StopRequestListener(const StopRequestListener&) = delete;
    StopRequestListener& operator=(const StopRequestListener&) = delete;

  private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace orvo
