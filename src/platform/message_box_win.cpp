#include <windows.h>

#include <QApplication>
#include <QWidget>

#include "platform/message_box.h"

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

// The console's window owns the box, so the operator cannot use (or close) it while the
// question is open. Only windows of the Windows platform have a native handle.
HWND consoleWindowHandle() {
    if (QGuiApplication::platformName() != QStringLiteral("windows")) return nullptr;
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->windowType() == Qt::Window && candidate->parentWidget() == nullptr) {
                window = candidate;
                break;
            }
        }
    }
    return window == nullptr ? nullptr : reinterpret_cast<HWND>(window->window()->winId());
}

}  // namespace

int askMessageBox(const QString& message, const QString& caption) {
    const HWND owner = consoleWindowHandle();
    const std::wstring text = message.toStdWString();
    const std::wstring title = caption.toStdWString();
    const MessageBoxWFunction function = win32MessageBox();
    if (function == nullptr) return kAnswerFailed;
    return function(owner, text.c_str(), title.c_str(), MB_YESNO);
}

}  // namespace orvo
