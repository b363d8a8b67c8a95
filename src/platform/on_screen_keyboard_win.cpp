#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <string>

#include "platform/on_screen_keyboard_win.h"

namespace orvo {

bool startOnScreenKeyboard() {
    // Always the system's own program: a search of the path could start an osk.exe that was
    // placed in the current or the program's folder.
    wchar_t systemDirectory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(systemDirectory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring program = std::wstring(systemDirectory, length) + L"\\osk.exe";
    // ShellExecute, not CreateProcess: osk.exe asks for elevated UI access, which only the
    // shell grants. Values above 32 mean the program was started.
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace orvo
