#include "platform/message_box.h"

#ifdef _WIN32
#include "platform/message_box_win.h"
#else
#include <QMessageBox>
#endif

namespace orvo {

#ifdef _WIN32

int askMessageBox(const QString& message, const QString& caption) {
    return showNativeYesNoBox(message.toStdWString(), caption.toStdWString());
}

#else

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

#endif

}  // namespace orvo
