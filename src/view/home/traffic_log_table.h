#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>

namespace orvo {

// The traffic-log table. A tap opens the row that was pressed, even when the log grew between
// press and release and the row moved; a view scrolled away from the top keeps showing the
// same rows while new ones arrive above them. From the keyboard, Tab reaches the table, the
// arrow keys (and Home, End, Page Up, Page Down) choose a row, ringed while the table has the
// focus, and Enter opens it; the chosen row stays on its entry while the log grows.
class TrafficLogTable : public QTableView {
    Q_OBJECT

  public:
    explicit TrafficLogTable(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Chooses the row and opens it, as a tap on it does.
    void openRow(int row);

  signals:
    // A tap, Enter on the chosen row, or the press action of one of its cells.
    void rowOpened(int row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void rememberTopRow();
    void keepTopRow();

    QPersistentModelIndex pressed_;
    QPoint pressedAt_;
    // The row at the top of a scrolled view, and where it was, while rows are inserted.
    QPersistentModelIndex topRow_;
    int topRowY_ = 0;
};

}  // namespace orvo
