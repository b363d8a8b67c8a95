#pragma once

#include <QTimer>
#include <QWidget>

namespace orvo {

// A circular progress indicator: an arc that turns while the widget is visible.
class BusyIndicator : public QWidget {
    Q_OBJECT

  public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer turn_;
    int angle_ = 0;
};

}  // namespace orvo
