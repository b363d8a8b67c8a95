#include "widget/popup.h"

namespace orvo {

QColor halfBlackBarrier() {
    return QColor(0, 0, 0, 128);
}

PopupLayout::PopupLayout(const QColor& barrierColor, PopupContent* content, QWidget* parent)
    : PopupRoute(content, barrierColor, kMargins, Edge::bottom, kDurationMs, parent) {}

SlidePopup::SlidePopup(QWidget* content, qreal leftMargin, QWidget* parent)
    : PopupRoute(content, halfBlackBarrier(), Margins{0, 0, leftMargin, 0}, Edge::right,
                 kDurationMs, parent) {
    setAccessibleName(QString());
}

}  // namespace orvo
