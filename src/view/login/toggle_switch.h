#pragma once

#include <QAbstractButton>

namespace orvo {

// An on/off switch: a rounded track with a knob, checked when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvo
