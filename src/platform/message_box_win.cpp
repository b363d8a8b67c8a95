#include "platform/message_box_win.h"

#include <windows.h>

namespace orvo {
namespace {

using MessageBoxWFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// user32.dll and its MessageBoxW are looked up once, on first use, and kept.
MessageBoxWFunction win32MessageBox() {
    static const HMODULE user32 = LoadLibraryW(L"user32.dll");
    static const auto function =
        user32 == nullptr ? nullptr
                          : reinterpret_cast<MessageBoxWFunction>(
                                reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxW")));
    return function;
}

}  // namespace

int showNativeYesNoBox(void* ownerWindow, const std::wstring& message,
                       const std::wstring& caption) {
    const MessageBoxWFunction function = win32MessageBox();
    if (function == nullptr) return 0;
    return function(static_cast<HWND>(ownerWindow), message.c_str(), caption.c_str(), MB_YESNO);
}

}  // namespace orvo
