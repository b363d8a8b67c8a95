#pragma once

#include <QFrame>
#include <QIcon>

#include "view/setting/tile_icon.h"

class QLabel;

namespace orvo {

// One row of the grouped settings list: an icon in the text colour (drawn again when the theme
// changes), a title, and a value or a control at the right end. Read aloud by its title, as an
// item of a list; a row that is pressed lies in a PressableCard, read as a button.
class SettingTile : public QFrame {
    Q_OBJECT

  public:
    SettingTile(TileIcon icon, const QString& title, QWidget* parent = nullptr);

    // The value at the right end.
    QLabel* value() const { return value_; }
    // Draws the value in the medium title style.
    void emphasiseValue();
    // Puts a control (such as a switch) at the right end in place of the value.
    void setControl(QWidget* control);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void drawIcon();

    TileIcon icon_;
    QLabel* iconLabel_;
    QLabel* value_;
};

}  // namespace orvo
