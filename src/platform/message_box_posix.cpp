#include "platform/message_box.h"

#ifdef _WIN32
#include <QApplication>
#include <QWidget>

#include "platform/message_box_win.h"
#else
#include <QMessageBox>
#include <QPushButton>
#endif

namespace orvo {

#ifdef _WIN32

namespace {

// The console's window owns the box, so the operator cannot use (or close) it while the
// question is open. Only windows of the Windows platform have a native handle.
void* consoleWindowHandle() {
    if (QGuiApplication::platformName() != QStringLiteral("windows")) return nullptr;
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->windowType() == Qt::Window && candidate->parentWidget() == nullptr) {
                window = candidate;
                break;
            }
        }
    }
    return window == nullptr ? nullptr : reinterpret_cast<void*>(window->window()->winId());
}

}  // namespace

int askMessageBox(const QString& message, const QString& caption) {
    return showNativeYesNoBox(consoleWindowHandle(), message.toStdWString(),
                              caption.toStdWString());
}

#else

int askMessageBox(const QString& message, const QString& caption) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No);
    // The labels the operator knows from the Korean Windows box, whatever the locale of Qt.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("예"));
    box.button(QMessageBox::No)->setText(QStringLiteral("아니요"));
    box.setTextFormat(Qt::PlainText);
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
