#include <windows.h>

#include <QProcess>

#include "support/reload_request.h"

namespace {

struct Search {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK findStopRequestWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner != search->processId || wcscmp(className, L"OrvoServerStopRequests") != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

void requestReload(QProcess& process) {
    Search search{static_cast<DWORD>(process.processId())};
    EnumWindows(findStopRequestWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) PostMessageW(search.found, WM_APP + 2, 0, 0);
}
