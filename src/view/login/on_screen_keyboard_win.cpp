#include "platform/on_screen_keyboard_win.h"

#include "view/login/on_screen_keyboard.h"

namespace orvo {

void openOnScreenKeyboard(DiagnosticLog* log) {
    if (startOnScreenKeyboard() || log == nullptr) return;
    log->write("화상 키보드(osk.exe)를 시작하지 못했습니다");
    log->flush();
}

}  // namespace orvo
