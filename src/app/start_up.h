#pragma once

#include <QSettings>

namespace orvo {

// The steps before the frame opens: the application support directory, then the device id.
void runStartUp(QSettings& preferences);

}  // namespace orvo
