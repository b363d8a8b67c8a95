#pragma once

class QWidget;

namespace orvo {

// Tray mode takes the window's taskbar button away. On Windows the window keeps its normal
// title bar and its Alt+Tab entry, and the button is taken away each time the window is shown
// (the shell adds it again on every show); elsewhere the window becomes a tool window, which
// has no taskbar entry.
void prepareWithoutTaskbarButton(QWidget& window);
void removeTaskbarButton(QWidget& window);

}  // namespace orvo
