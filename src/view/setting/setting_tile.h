#pragma once

#include <QFrame>
#include <QIcon>

class QLabel;

namespace orvo {

// One row of the grouped settings list: an icon, a title, and a value at the right end. A tap
// emits tapped().
class SettingTile : public QFrame {
    Q_OBJECT

  public:
    SettingTile(const QIcon& icon, const QString& title, QWidget* parent = nullptr);

    // The value at the right end.
    QLabel* value() const { return value_; }
    // Draws the value in the medium title style.
    void emphasiseValue();

  signals:
    void tapped();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QLabel* value_;
};

}  // namespace orvo
