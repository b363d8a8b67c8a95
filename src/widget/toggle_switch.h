#pragma once

#include <QAbstractButton>

namespace orvo {

// An on/off switch: a rounded track with a knob, checked when on. A checkable button: the keyboard
// reaches it with Tab and switches it with Space. The accessibility tree shows it as a check box
// that can be pressed and toggled, each as a click; its accessible name is given where it is
// used.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvo
