#include "view/home/traffic_log_table.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <utility>

#include "view/home/traffic_log_accessible.h"

namespace orvo {

TrafficLogTable::TrafficLogTable(QWidget* parent) : QTableView(parent) {
    // Once, with the first table: Qt asks the factories before its own table interface.
    [[maybe_unused]] static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(trafficLogAccessibleFactory);
        return true;
    }();
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TrafficLogTable::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    // Connected after the view's own handlers, so the header knows the new rows already.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &TrafficLogTable::rememberTopRow);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TrafficLogTable::keepTopRow);
}

void TrafficLogTable::rememberTopRow() {
    topRow_ = QPersistentModelIndex();
    // A view at the top follows the newest entries.
    if (verticalScrollBar()->value() == 0) return;
    topRow_ = indexAt(QPoint(0, 0));
    if (topRow_.isValid()) topRowY_ = rowViewportPosition(topRow_.row());
}

void TrafficLogTable::keepTopRow() {
    if (!topRow_.isValid()) return;
    updateGeometries();
    const int shift = rowViewportPosition(topRow_.row()) - topRowY_;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + shift);
    topRow_ = QPersistentModelIndex();
}

void TrafficLogTable::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = indexAt(event->position().toPoint());
        pressedAt_ = event->position().toPoint();
    }
    QTableView::mousePressEvent(event);
}

void TrafficLogTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPersistentModelIndex pressed = std::exchange(pressed_, QPersistentModelIndex());
    // A release where the press was is a tap, whatever row lies there now: the pressed row
    // follows its entry through insertions above it.
    const bool inPlace = (event->position().toPoint() - pressedAt_).manhattanLength() <
                         QApplication::startDragDistance();
    if (pressed.isValid() && inPlace) emit rowTapped(pressed.row());
}

}  // namespace orvo
