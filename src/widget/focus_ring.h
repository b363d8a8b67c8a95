#pragma once

class QPainter;
class QPalette;
class QRect;

namespace orvo {

// Where the keyboard is: a rounded ring in the highlight colour just inside `area`.
void drawFocusRing(QPainter& painter, const QRect& area, const QPalette& palette);

}  // namespace orvo
