#pragma once

#include <QList>
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace orvo {

// The in-app alert: the title, the content below it and one "확인" button, which alone closes
// it. Modal for the screens behind it; the event loop, and with it the relay, keeps running.
// Returns at once; the dialog's finished() signal is the completion.
QDialog* showMessageBox(QWidget* context, const QString& title, const QString& content);

// The alert for an operator action that failed: `error` (why) under `title` (what failed);
// nothing when `error` is empty.
void alertOnError(QWidget* context, const QString& title, const QString& error);

// The alert's action buttons: exactly one, "확인", filled in the theme's primary colour.
QList<QPushButton*> getMessageBoxButtons(QDialog* alert);

}  // namespace orvo
