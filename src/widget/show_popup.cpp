#include "widget/show_popup.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "widget/popup.h"
#include "widget/screen_stack.h"
#include "widget/theme.h"
#include "widget/title_bar.h"

namespace orvo {

PopupLayout* showPopup(ScreenStack& stack, QWidget* body) {
    auto* titleBar = new TitleBar(QStringLiteral("전문 내용"), kTitleMedium, false);
    QToolButton* close = titleBar->makeSymbolButton(Symbol::close, 24, QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("닫기"));
    titleBar->addTrailing(close);
    titleBar->addTrailingSpacing(20);

    auto* screen = new QWidget;
    screen->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addWidget(body);
    layout->addStretch(1);

    auto* popup = new PopupLayout(halfBlackBarrier(), new PopupContent(screen));
    QObject::connect(close, &QToolButton::clicked, popup, [&stack, popup] { stack.remove(popup); });
    stack.push(popup);
    return popup;
}

}  // namespace orvo
