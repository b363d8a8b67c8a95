#include "view/login/on_screen_keyboard.h"

namespace orvo {

void openOnScreenKeyboard(DiagnosticLog*) {}

}  // namespace orvo
