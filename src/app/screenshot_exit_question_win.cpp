#include <windows.h>

#include <QGuiApplication>
#include <QScreen>
#include <string_view>

#include "app/screenshot_exit_question.h"
#include "app/screenshot_file.h"

namespace orvo {

// The question is the native box: a picture of the whole screen while it is open, then "No".
bool shootExitQuestion(const QDir& folder) {
    const bool saved = saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0), folder,
                                      QStringLiteral("exit_question.png"));
    HWND box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (std::wstring_view(className) != L"#32770") return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (box != nullptr) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    return saved && box != nullptr;
}

}  // namespace orvo
