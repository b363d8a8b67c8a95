#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace orvo {

// Where the window's client area goes on a screen whose work area (the screen less its task
// bars) is workArea, for a window whose frame adds frameMargins around the client area.
// A window whose frame fits keeps its preferred client size, so screens large enough look as
// they always have; in each direction where the frame does not fit, the frame takes the work
// area's whole extent. The frame is centred in the work area and never leaves it.
QRect fittedClientGeometry(const QRect& workArea, const QMargins& frameMargins,
                           const QSize& preferredClientSize);

}  // namespace orvo
