#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>

namespace orvo {

// The traffic-log table. A tap opens the row that was pressed, even when the log grew between
// press and release and the row moved; a view scrolled away from the top keeps showing the
// same rows while new ones arrive above them.
class TrafficLogTable : public QTableView {
    Q_OBJECT

  public:
    explicit TrafficLogTable(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

  signals:
    void rowTapped(int row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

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
