/*
 * Grabs the message box that is modal at the moment of the call, saves the picture, then clicks No
 * so that the code waiting on the box goes on.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/screenshot_exit_question.h"
#include "app/screenshot_file.h"

namespace orvo {

bool shootExitQuestion(const QDir& folder) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return false;
    const bool saved = saveScreenshot(box->grab(), folder, QStringLiteral("exit_question.png"));
    box->button(QMessageBox::No)->click();
    return saved;
}

}  // namespace orvo
