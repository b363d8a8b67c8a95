/*
 * Strokes a keyboard focus ring and leaves the caller's painter state unchanged.
 */
#include "widget/focus_ring.h"

#include <QPainter>
#include <QPalette>

namespace orvo {

void drawFocusRing(QPainter& painter, const QRect& area, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width of 2 keeps the stroke within the area.
    painter.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 8, 8);
    painter.restore();
}

}  // namespace orvo
