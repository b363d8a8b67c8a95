#include "view/setting/tile_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <iterator>

namespace orvo {
namespace {

void drawPerson(QPainter& painter, qreal s) {
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.32), s * 0.18, s * 0.18);
    QPainterPath body;
    body.moveTo(s * 0.14, s * 0.9);
    body.cubicTo(s * 0.14, s * 0.55, s * 0.86, s * 0.55, s * 0.86, s * 0.9);
    body.closeSubpath();
    painter.drawPath(body);
}

void drawWifi(QPainter& painter, const QColor& colour, qreal s) {
    painter.setPen(QPen(colour, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF base(s * 0.5, s * 0.82);
    for (const qreal radius : {s * 0.24, s * 0.44}) {
        const QRectF arc(base.x() - radius, base.y() - radius, radius * 2, radius * 2);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock.
        painter.drawArc(arc, 45 * 16, 90 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(base, s * 0.07, s * 0.07);
}

void drawHeartMonitor(QPainter& painter, const QColor& colour, qreal s) {
    QPainterPath heart;
    heart.moveTo(s * 0.5, s * 0.88);
    heart.cubicTo(s * 0.05, s * 0.58, s * 0.02, s * 0.15, s * 0.3, s * 0.14);
    heart.cubicTo(s * 0.42, s * 0.13, s * 0.48, s * 0.22, s * 0.5, s * 0.28);
    heart.cubicTo(s * 0.52, s * 0.22, s * 0.58, s * 0.13, s * 0.7, s * 0.14);
    heart.cubicTo(s * 0.98, s * 0.15, s * 0.95, s * 0.58, s * 0.5, s * 0.88);
    painter.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(heart);
    // The pulse line across the heart.
    const QPointF pulse[] = {{s * 0.12, s * 0.5},  {s * 0.36, s * 0.5}, {s * 0.44, s * 0.34},
                             {s * 0.54, s * 0.66}, {s * 0.62, s * 0.5}, {s * 0.88, s * 0.5}};
    painter.drawPolyline(pulse, std::size(pulse));
}

void drawShieldCheck(QPainter& painter, const QColor& colour, qreal s) {
    QPainterPath shield;
    shield.moveTo(s * 0.5, s * 0.08);
    shield.lineTo(s * 0.86, s * 0.22);
    shield.cubicTo(s * 0.86, s * 0.56, s * 0.72, s * 0.78, s * 0.5, s * 0.92);
    shield.cubicTo(s * 0.28, s * 0.78, s * 0.14, s * 0.56, s * 0.14, s * 0.22);
    shield.closeSubpath();
    painter.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shield);
    const QPointF check[] = {{s * 0.34, s * 0.5}, {s * 0.46, s * 0.62}, {s * 0.67, s * 0.38}};
    painter.drawPolyline(check, std::size(check));
}

void drawInfo(QPainter& painter, const QColor& colour, qreal s) {
    painter.setPen(QPen(colour, s * 0.08));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.42, s * 0.42);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.3), s * 0.06, s * 0.06);
    painter.drawRoundedRect(QRectF(s * 0.45, s * 0.42, s * 0.1, s * 0.32), s * 0.03, s * 0.03);
}

}  // namespace

QIcon tileIcon(TileIcon icon, const QColor& colour, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    const qreal s = size;
    switch (icon) {
        case TileIcon::person:
            drawPerson(painter, s);
            break;
        case TileIcon::wifi:
            drawWifi(painter, colour, s);
            break;
        case TileIcon::heartMonitor:
            drawHeartMonitor(painter, colour, s);
            break;
        case TileIcon::shieldCheck:
            drawShieldCheck(painter, colour, s);
            break;
        case TileIcon::info:
            drawInfo(painter, colour, s);
            break;
    }
    painter.end();
    return QIcon(pixmap);
}

}  // namespace orvo
