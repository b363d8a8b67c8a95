#pragma once

#include <QColor>
#include <QIcon>

namespace orvo {

// The symbols of the console's buttons, drawn in one colour.
enum class Symbol { play, stop, settings, restart, close, doubleArrowRight, back };

QIcon symbolIcon(Symbol symbol, const QColor& colour, int size);

}  // namespace orvo
