#include "platform/message_box.h"

#ifndef _WIN32

#include <QMessageBox>

namespace orvo {

int askMessageBox(const QString& message, const QString& caption) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return kAnswerFailed;
    }
}

}  // namespace orvo

#endif
