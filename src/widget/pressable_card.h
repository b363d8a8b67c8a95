#pragma once

#include <QAbstractButton>

namespace orvo {

// A card or tile that is pressed as a whole. Being a button, it is pressed by the pointer, by
// Space or Enter once it has the keyboard focus, and by the press action of the accessibility
// tree alike; clicked() is its one signal. Its look is its style sheet's background and its
// children: it draws nothing of its own but a focus ring while the keyboard is on it.
class PressableCard : public QAbstractButton {
    Q_OBJECT

  public:
    explicit PressableCard(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orvo
