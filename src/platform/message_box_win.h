#pragma once

#include <string>

namespace orvo {

// MessageBoxW of user32.dll with Yes and No; returns its answer, or 0 when the box cannot be
// shown. Plain Win32, no Qt.
int showNativeYesNoBox(const std::wstring& message, const std::wstring& caption);

}  // namespace orvo
