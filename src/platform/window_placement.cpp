#include "platform/window_placement.h"

namespace orvo {

QRect fittedClientGeometry(const QRect& workArea, const QMargins& frameMargins,
                           const QSize& preferredClientSize) {
    const QSize preferredFrame = preferredClientSize.grownBy(frameMargins);
    const QSize frameSize = preferredFrame.boundedTo(workArea.size());
    const QRect frame(workArea.x() + (workArea.width() - frameSize.width()) / 2,
                      workArea.y() + (workArea.height() - frameSize.height()) / 2,
                      frameSize.width(), frameSize.height());
    return frame.marginsRemoved(frameMargins);
}

}  // namespace orvo
