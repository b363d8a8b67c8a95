#pragma once

#include "widget/popup_content.h"
#include "widget/popup_route.h"

namespace orvo {

// A panel set in from all four edges that slides up from the bottom in 100 ms.
class PopupLayout : public PopupRoute {
    Q_OBJECT

  public:
    static constexpr Margins kMargins{160, 160, 90, 90};
    static constexpr int kDurationMs = 100;

    PopupLayout(const QColor& barrierColor, PopupContent* content, QWidget* parent = nullptr);
};

// A side panel that slides in from the right edge in 200 ms over a half-black barrier; only
// its left margin is set.
class SlidePopup : public PopupRoute {
    Q_OBJECT

  public:
    static constexpr int kDurationMs = 200;

    SlidePopup(QWidget* content, qreal leftMargin, QWidget* parent = nullptr);
};

// Black at 50 % opacity.
QColor halfBlackBarrier();

}  // namespace orvo
