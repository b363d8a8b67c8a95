#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>

namespace orvo {

// Writes `picture` as `name` into `folder` and reports the file on standard error ("wrote" or
// "FAILED"). Returns whether it was written.
bool saveScreenshot(const QPixmap& picture, const QDir& folder, const QString& name);

}  // namespace orvo
