#include <windows.h>

#include <string>

#include "platform/message_box.h"

namespace orvo {
namespace {

using MessageBoxWFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// user32.dll and its MessageBoxW are looked up once, on first use, and kept.
MessageBoxWFunction win32MessageBox() {
    static const HMODULE user32 = LoadLibraryW(L"user32.dll");
    static const auto function =
        user32 == nullptr
            ? nullptr
            : reinterpret_cast<MessageBoxWFunction>(GetProcAddress(user32, "MessageBoxW"));
    return function;
}

}  // namespace

int askMessageBox(const QString& message, const QString& caption) {
    const MessageBoxWFunction function = win32MessageBox();
    if (function == nullptr) return kAnswerFailed;
    const std::wstring text = message.toStdWString();
    const std::wstring title = caption.toStdWString();
    return function(nullptr, text.c_str(), title.c_str(), MB_YESNO);
}

}  // namespace orvo
