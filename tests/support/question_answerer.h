#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QTimer;

namespace orvo::test {

// What the answered Yes/No box showed.
struct ShownQuestion {
    QString text;
    QString title;
    // The native handle of the window that owns the box (Windows; 0 elsewhere or unowned).
    quintptr owner = 0;
};

// While the next Yes/No box of askMessageBox is open, runs `whileOpen` and then presses
// `answer` (QMessageBox::Yes or QMessageBox::No). Polls from a timer, so that the box may open
// inside a later event; on Windows it finds the native box of the calling thread and posts the
// button's click to it. Returns the polling timer, which deletes itself once it has answered.
QTimer* answerNextQuestion(QMessageBox::StandardButton answer, std::function<void()> whileOpen,
                           ShownQuestion* shown = nullptr);

}  // namespace orvo::test
