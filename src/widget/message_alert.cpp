#include "widget/message_alert.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widget/theme.h"

namespace orvo {
namespace {

// Closes only through its button: Escape and a click outside leave it open.
class Alert : public QDialog {
  public:
    using QDialog::QDialog;
    void reject() override {}
};

QPushButton* makeConfirmButton(QDialog* alert) {
    auto* button = new QPushButton(QStringLiteral("확인"), alert);
    const ColorScheme& scheme = colorScheme();
    // White on the primary colour in either theme.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 4px; padding: 8px 20px; }")
                              .arg(scheme.primary.name()));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, alert, &QDialog::accept);
    return button;
}

}  // namespace

QDialog* showMessageBox(QWidget* context, const QString& title, const QString& content) {
    auto* alert = new Alert(context ? context->window() : nullptr,
                            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(title);
    auto* layout = new QVBoxLayout(alert);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* titleLabel = new QLabel(title, alert);
    titleLabel->setFont(themeFont(kTitleLarge, QFont::Medium));
    titleLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(titleLabel);
    auto* contentLabel = new QLabel(content, alert);
    contentLabel->setTextFormat(Qt::PlainText);
    contentLabel->setWordWrap(true);
    layout->addWidget(contentLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(makeConfirmButton(alert));
    layout->addLayout(buttons);
    alert->setMinimumWidth(320);
    alert->open();
    return alert;
}

void alertOnError(QWidget* context, const QString& title, const QString& error) {
    if (!error.isEmpty()) showMessageBox(context, title, error);
}

QList<QPushButton*> getMessageBoxButtons(QDialog* alert) {
    return alert->findChildren<QPushButton*>();
}

}  // namespace orvo
