#include <QWidget>

#include "platform/taskbar_button.h"

namespace orvo {

void prepareWithoutTaskbarButton(QWidget& window) {
    // Changing the flag hides the window; the tray mode hides it anyway.
    window.setWindowFlag(Qt::Tool, true);
}

void removeTaskbarButton(QWidget&) {}

}  // namespace orvo
