#pragma once

#include <QString>

namespace orvo {

// Answers of the Yes/No box, as the Windows message box gives them.
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr int kAnswerFailed = 0;

// Asks a Yes/No question (Yes is the default button) and returns the answer code. On Windows
// this is MessageBoxW of user32.dll; elsewhere a modal Qt box. Both run a modal loop that keeps
// dispatching socket and timer events, so the relay goes on serving while the box is open.
int askMessageBox(const QString& message, const QString& caption);

}  // namespace orvo
