#include <windows.h>

#include <QTimer>
#include <string_view>

#include "support/question_answerer.h"

namespace orvo::test {
namespace {

// The static control that holds a message box's text.
constexpr int kMessageTextId = 0xFFFF;

HWND openMessageBoxOfThisThread() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

QString windowText(HWND window) {
    wchar_t text[1024] = {};
    const int length = GetWindowTextW(window, text, 1024);
    return QString::fromWCharArray(text, length);
}

}  // namespace

QTimer* answerNextQuestion(QMessageBox::StandardButton answer, std::function<void()> whileOpen,
                           ShownQuestion* shown) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        const HWND box = openMessageBoxOfThisThread();
        if (box == nullptr) return;
        poll->stop();
        poll->deleteLater();
        if (shown != nullptr) {
            *shown = {windowText(GetDlgItem(box, kMessageTextId)), windowText(box),
                      reinterpret_cast<quintptr>(GetWindow(box, GW_OWNER))};
        }
        if (whileOpen) whileOpen();
        const int button = answer == QMessageBox::Yes ? IDYES : IDNO;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    });
    poll->start();
    return poll;
}

}  // namespace orvo::test
