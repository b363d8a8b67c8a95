#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include "platform/on_screen_keyboard_win.h"

namespace orvo {

bool startOnScreenKeyboard() {
    // ShellExecute finds osk.exe on the system path, as the Run box does; values above 32 mean
    // the program was started.
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", L"osk.exe", nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace orvo
