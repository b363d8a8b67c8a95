#include <winsock2.h>
// winsock2.h before windows.h
#include <windows.h>

#include <QtGlobal>
#include <exception>
#include <unordered_map>

#include "net/socket_watch.h"

// Winsock reports each socket's events as messages to a window of our own, selected once for
// the socket's life. Qt's own socket notifiers select the socket anew around every activation
// and count on the system posting again what is pending, and under Wine reports went missing
// that way; a read notifier turned off also takes the close report with it. Selected once,
// Winsock re-arms each report itself: input with every recv, output room after a send that
// would block, the close once.
//
// Qt's event dispatcher takes every message of the thread and dispatches it, so the reports
// arrive on its loop, in nested loops too.

namespace orvo {
namespace {

// The window is ours alone, so the number only has to be one of the application's.
constexpr UINT kSocketMessage = WM_APP + 16;
constexpr wchar_t kWindowClass[] = L"OrvoSocketWatch";

struct Watched {
    SOCKET socket = INVALID_SOCKET;
    ConnectionId connection = 0;
    ConnectionEvents* events = nullptr;
    HWND window = nullptr;
    bool input = false;
    bool output = false;
};

// Touched only on the window's thread, where the watches live and the messages arrive. Never
// freed: a watch may go after static destruction has begun.
struct Registry {
    HWND window = nullptr;
    std::unordered_map<SOCKET, Watched*> watches;
};

Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

// One report for the socket. A message can outlive its watch and arrive after the handle went
// to a new connection: that connection then gets a report it did not need, which costs nothing,
// and a watch that is gone gets none.
void deliver(SOCKET socket, long event) {
    const auto found = registry().watches.find(socket);
    if (found == registry().watches.end()) return;
    const Watched& watched = *found->second;
    // The handler may destroy the watch: nothing of it is touched after the call.
    const ConnectionId connection = watched.connection;
    ConnectionEvents& events = *watched.events;
    switch (event) {
        case FD_READ:
            if (watched.input) events.readable(connection);
            break;
        case FD_WRITE:
            if (watched.output) events.writable(connection);
            break;
        case FD_CLOSE:
            events.closeReported(connection);
            break;
        default:
            break;
    }
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kSocketMessage) return DefWindowProcW(window, message, wParam, lParam);
    const SOCKET socket = static_cast<SOCKET>(wParam);
    const long events = WSAGETSELECTEVENT(lParam);
    try {
        // Winsock posts one event per message; should it ever combine them, each is looked up
        // anew, since the one before may have ended the watch.
        for (const long event : {FD_READ, FD_WRITE, FD_CLOSE})
            if ((events & event) != 0) deliver(socket, event);
    } catch (const std::exception& exception) {
        qCritical("SocketWatch: a socket report ended in an exception: %s", exception.what());
    } catch (...) {
        qCritical("SocketWatch: a socket report ended in an exception");
    }
    return 0;
}

// Made once, on the thread of the first watch, and kept for the process.
HWND reportWindow() {
    Registry& registered = registry();
    if (registered.window != nullptr) return registered.window;
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&windowProcedure), &module);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        qWarning("SocketWatch: cannot register the window class (error %lu)", GetLastError());
        return nullptr;
    }
    registered.window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        module, nullptr);
    if (registered.window == nullptr)
        qWarning("SocketWatch: cannot create the report window (error %lu)", GetLastError());
    return registered.window;
}

}  // namespace

struct SocketWatch::Platform : Watched {
    ~Platform() {
        if (window == nullptr) return;
        WSAAsyncSelect(socket, window, 0, 0);
        auto& watches = registry().watches;
        const auto found = watches.find(socket);
        if (found != watches.end() && found->second == this) watches.erase(found);
    }
};

SocketWatch::SocketWatch(SocketHandle handle, ConnectionId connection, ConnectionEvents& events)
    : platform_(std::make_unique<Platform>()) {
    Platform& watched = *platform_;
    watched.socket = static_cast<SOCKET>(handle);
    watched.connection = connection;
    watched.events = &events;
    watched.window = reportWindow();
    if (watched.window == nullptr) return;
    Q_ASSERT(GetWindowThreadProcessId(watched.window, nullptr) == GetCurrentThreadId());
    registry().watches[watched.socket] = &watched;
    if (WSAAsyncSelect(watched.socket, watched.window, kSocketMessage,
                       FD_READ | FD_WRITE | FD_CLOSE) != 0) {
        const int error = WSAGetLastError();
        qWarning("SocketWatch: cannot watch socket %lld (Winsock error %d)",
                 static_cast<long long>(handle), error);
        // Without reports the connection would wait for ever; a close report makes the transport
        // look at the socket, where it finds the error.
        PostMessageW(watched.window, kSocketMessage, static_cast<WPARAM>(watched.socket),
                     WSAMAKESELECTREPLY(FD_CLOSE, error));
    }
}

SocketWatch::~SocketWatch() = default;

void SocketWatch::stop() {
    platform_.reset();
}

void SocketWatch::watch(bool input, bool output) {
    if (!platform_) return;
    platform_->input = input;
    platform_->output = output;
}

}  // namespace orvo
