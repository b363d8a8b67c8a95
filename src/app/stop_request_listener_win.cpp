#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <string>

#include "app/stop_request_listener.h"
#include "platform/windows_arguments.h"

namespace orvo {
namespace {

// Set once the listener is gone, that is once the event loop has ended and the relay has
// closed its connections.
HANDLE stopped = nullptr;

void quitEventLoop() {
    // Thread-safe: posts the quit to the main thread's event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI onConsoleControl(DWORD event) {
    quitEventLoop();
    // For these events the system ends the process as soon as the handler returns: give the
    // event loop a moment to close the terminals' connections first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(stopped, 4000);
    return TRUE;
}

// Answered with the port, plus 0x10000 for the headless relay: what the installer needs to start
// the program again the way it ran. A number cannot carry anything else to whoever asks.
constexpr UINT kRunningAsQuery = WM_APP + 1;
// Asks the program to read its files again (the list of approved terminals).
constexpr UINT kReloadRequest = WM_APP + 2;

// The listener's reload, run by the window procedure on the main thread.
std::function<void()>* reloadRequested = nullptr;

LRESULT CALLBACK stopWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            QCoreApplication::quit();
            return 0;
        case kRunningAsQuery:
            return GetWindowLongPtrW(window, GWLP_USERDATA);
        case kReloadRequest:
            if (reloadRequested != nullptr && *reloadRequested) (*reloadRequested)();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) QCoreApplication::quit();
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

constexpr wchar_t kWindowClass[] = L"OrvoServerStopRequests";

// The headless relay's window is titled with its arguments, already quoted for a command line,
// so that the installer starts it again with them after an upgrade by putting only the
// program's path in front. Any process can read a title (GetWindowTextW) without a message to
// this one.
std::wstring windowTitle(const RunningAs& runningAs) {
    if (!runningAs.headless) return L"orvo-server";
    return windowsCommandLine(runningAs.arguments).toStdWString();
}

}  // namespace

struct StopRequestListener::Platform {
    // A hidden top-level window, so that taskkill and session end find something to close.
    HWND window = nullptr;
    std::function<void()> reload;
};

StopRequestListener::StopRequestListener(RunningAs runningAs, std::function<void()> reload)
    : platform_(std::make_unique<Platform>()) {
    platform_->reload = std::move(reload);
    reloadRequested = &platform_->reload;
    if (stopped == nullptr) stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(stopped);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = stopWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    const std::wstring title = windowTitle(runningAs);
    platform_->window = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0,
                                        nullptr, nullptr, instance, nullptr);
    if (platform_->window != nullptr)
        SetWindowLongPtrW(platform_->window, GWLP_USERDATA,
                          LONG_PTR{runningAs.port} | (runningAs.headless ? 0x10000 : 0));
}

StopRequestListener::~StopRequestListener() {
    if (platform_->window != nullptr) DestroyWindow(platform_->window);
    reloadRequested = nullptr;
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    SetEvent(stopped);
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

}  // namespace orvo
