#pragma once

#include <QColor>
#include <QIcon>

namespace orvo {

// The pictures of the settings tiles, drawn here so that every desktop shows the same ones
// whatever icon theme it has.
enum class TileIcon { person, wifi, heartMonitor, shieldCheck, info };

QIcon tileIcon(TileIcon icon, const QColor& colour, int size);

}  // namespace orvo
