#include "view/login/busy_indicator.h"

#include <QPainter>

namespace orvo {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    turn_.setInterval(16);
    connect(&turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const {
    return {36, 36};
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 6;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise.
    painter.drawArc(circle, -angle_ * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent*) {
    turn_.start();
}

void BusyIndicator::hideEvent(QHideEvent*) {
    turn_.stop();
}

}  // namespace orvo
