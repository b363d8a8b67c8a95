#pragma once

#include <QWidget>

namespace orvo {

// Holds the ready-made screen that a PopupLayout shows, as its only content.
class PopupContent : public QWidget {
    Q_OBJECT

  public:
    explicit PopupContent(QWidget* screen, QWidget* parent = nullptr);

    QWidget* screen() const { return screen_; }

  private:
    QWidget* screen_;
};

}  // namespace orvo
