#include "widget/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "widget/theme.h"

namespace orvo {

TitleBar::TitleBar(const QString& title, int titlePixelSize, bool withBackButton, QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), title_(new QLabel(title, this)) {
    setFixedHeight(kHeight);
    layout_->setContentsMargins(16, 0, 0, 0);
    layout_->setSpacing(12);
    if (withBackButton) {
        QToolButton* back = makeSymbolButton(Symbol::back, 24, QStringLiteral("back"));
        back->setAccessibleName(QStringLiteral("뒤로"));
        connect(back, &QToolButton::clicked, this, &TitleBar::backPressed);
        layout_->addWidget(back);
    }
    title_->setFont(themeFont(titlePixelSize, QFont::Medium));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colorScheme().onTitleBar);
    title_->setPalette(palette);
    layout_->addWidget(title_);
    layout_->addStretch(1);
}

void TitleBar::addTrailing(QWidget* widget) {
    layout_->addWidget(widget);
}

void TitleBar::addTrailingSpacing(int width) {
    layout_->addSpacing(width);
}

QToolButton* TitleBar::makeSymbolButton(Symbol symbol, int iconSize, const QString& name) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, colorScheme().onTitleBar, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFixedSize(iconSize + 18, iconSize + 18);
    button->setCursor(Qt::PointingHandCursor);
    styleBarButton(*button);
    return button;
}

void TitleBar::styleBarButton(QToolButton& button) {
    // The style's own hover panel is the light button colour, on which the bar's white symbols
    // vanish: hover and press tint the bar's colour with its text colour instead.
    const QColor tint = colorScheme().onTitleBar;
    const auto rgba = [&tint](int alpha) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(alpha);
    };
    button.setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent;"
                       " color: %1; }"
                       " QToolButton:hover { background: %2; }"
                       " QToolButton:pressed { background: %3; }")
            .arg(tint.name(), rgba(46), rgba(82)));
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colorScheme().titleBar);
}

}  // namespace orvo
