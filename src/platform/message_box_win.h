#pragma once

#include <string>

namespace orvo {

// MessageBoxW of user32.dll with Yes and No, owned by `ownerWindow` (an HWND, or null for no
// owner): the owner cannot be used while the box is open. Returns the answer, or 0 when the box
// cannot be shown. Plain Win32, no Qt.
int showNativeYesNoBox(void* ownerWindow, const std::wstring& message, const std::wstring& caption);

}  // namespace orvo
