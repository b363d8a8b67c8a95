#include "view/home/traffic_log_table.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <utility>

#include "view/home/traffic_log_accessible.h"
#include "widget/focus_ring.h"

namespace orvo {
namespace {

// The keyboard chooses a row, which the table rings as a whole: no cell draws a focus frame of
// its own.
class RowFocusDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

TrafficLogTable::TrafficLogTable(QWidget* parent) : QTableView(parent) {
    // Once, with the first table: Qt asks the factories before its own table interface.
    [[maybe_unused]] static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(trafficLogAccessibleFactory);
        return true;
    }();
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Reached by Tab, not by a click: a tap opens its row and leaves the table as it looked.
    setFocusPolicy(Qt::TabFocus);
    // Tab leaves the table for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setItemDelegate(new RowFocusDelegate(this));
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
    if (pressed.isValid() && inPlace) emit rowOpened(pressed.row());
}

void TrafficLogTable::openRow(int row) {
    // The keyboard's column stays where it was.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    emit rowOpened(row);
}

void TrafficLogTable::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit rowOpened(currentIndex().row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TrafficLogTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The log is read by its rows: Home and End go to the newest and the oldest entry, as
    // Ctrl+Home and Ctrl+End do in a table of cells.
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void TrafficLogTable::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid()) return;
    const QRect row = visualRect(current.siblingAtColumn(0))
                          .united(visualRect(current.siblingAtColumn(model()->columnCount() - 1)));
    QPainter painter(viewport());
    drawFocusRing(painter, row, palette());
}

// The ring spans the whole row; the view itself repaints only the current cell.
void TrafficLogTable::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TrafficLogTable::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void TrafficLogTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Not QTableView's own: its notice names the cell by a count that takes a hidden row
    // header for a column, which the table's accessible interface does not have.
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid()) return;
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(this)->tableInterface();
    QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    if (cell == nullptr) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

}  // namespace orvo
