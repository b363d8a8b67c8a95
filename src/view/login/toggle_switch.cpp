/*
 * Draws an on/off switch from the checked state that QAbstractButton keeps, with colours from the
 * widget's palette.
 */
#include "view/login/toggle_switch.h"

#include <QPainter>

namespace orvo {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Without this a click would not flip isChecked(), which paintEvent reads for the colours and
    // the knob's place.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const {
    return {52, 32};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 52 x 32 the track is 48 x 24 from x = 2 to 50, with radius 12.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    const QPalette& colours = palette();
    painter.setPen(isChecked() ? Qt::NoPen : QPen(colours.color(QPalette::Mid), 2));
    painter.setBrush(isChecked() ? colours.color(QPalette::Highlight)
                                 : colours.color(QPalette::Base));
    painter.drawRoundedRect(track, radius, radius);

    // There the knob is 16 wide, at x = 50 - 4 - 16 = 30 when on and 6 when off.
    const qreal knob = track.height() - 8;
    const qreal x = isChecked() ? track.right() - 4 - knob : track.left() + 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colours.color(QPalette::HighlightedText)
                                 : colours.color(QPalette::Mid));
    painter.drawEllipse(QRectF(x, track.top() + 4, knob, knob));
}

}  // namespace orvo
