#include "widget/symbol_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace orvo {
namespace {

void drawGear(QPainter& painter, qreal s) {
    QPainterPath gear;
    const QPointF centre(s / 2, s / 2);
    const int teeth = 8;
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-s * 0.08, -s * 0.45, s * 0.16, s * 0.2), s * 0.03, s * 0.03);
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(360.0 * i / teeth);
        gear.addPath(turn.map(tooth));
    }
    gear.addEllipse(centre, s * 0.32, s * 0.32);
    QPainterPath hole;
    hole.addEllipse(centre, s * 0.13, s * 0.13);
    painter.drawPath(gear.simplified().subtracted(hole));
}

void drawRestart(QPainter& painter, const QColor& colour, qreal s) {
    QPen pen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(s * 0.2, s * 0.22, s * 0.6, s * 0.6);
    painter.drawArc(ring, 110 * 16, 290 * 16);
    // The arrow head at the open end of the ring, pointing along the turn.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal angle = qDegreesToRadians(110.0);
    const QPointF tip(s / 2 + s * 0.3 * qCos(angle), s * 0.52 - s * 0.3 * qSin(angle));
    QPolygonF head;
    head << tip + QPointF(s * 0.16, -s * 0.02) << tip + QPointF(-s * 0.04, -s * 0.16)
         << tip + QPointF(-s * 0.02, s * 0.14);
    painter.drawPolygon(head);
}

void drawChevron(QPainter& painter, qreal x, qreal s) {
    QPolygonF line;
    line << QPointF(x, s * 0.25) << QPointF(x + s * 0.25, s * 0.5) << QPointF(x, s * 0.75);
    painter.drawPolyline(line);
}

}  // namespace

QIcon symbolIcon(Symbol symbol, const QColor& colour, int size) {
    // Drawn at twice the size so that it stays sharp on high-density screens.
    const qreal s = size * 2;
    QPixmap pixmap(static_cast<int>(s), static_cast<int>(s));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPen stroke(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (symbol) {
        case Symbol::play: {
            QPolygonF triangle;
            triangle << QPointF(s * 0.32, s * 0.2) << QPointF(s * 0.8, s * 0.5)
                     << QPointF(s * 0.32, s * 0.8);
            painter.drawPolygon(triangle);
            break;
        }
        case Symbol::stop:
            painter.drawRect(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
            break;
        case Symbol::settings:
            drawGear(painter, s);
            break;
        case Symbol::restart:
            drawRestart(painter, colour, s);
            break;
        case Symbol::close:
            painter.setPen(stroke);
            painter.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
            painter.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
            break;
        case Symbol::doubleArrowRight:
            painter.setPen(stroke);
            painter.setBrush(Qt::NoBrush);
            drawChevron(painter, s * 0.22, s);
            drawChevron(painter, s * 0.48, s);
            break;
        case Symbol::back:
            painter.setPen(stroke);
            painter.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
            painter.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.45, s * 0.25));
            painter.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.45, s * 0.75));
            break;
    }
    painter.end();
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

}  // namespace orvo
