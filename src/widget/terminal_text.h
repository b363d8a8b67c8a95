#pragma once

#include <QString>
#include <string_view>

namespace orvo {

// A text that came from a terminal (a device id, a product code, a message's field) as the
// screens show it: escaped as in the diagnostic log (appendEscapedText), so that no control or
// bidirectional-format character reaches the screen or a screen reader.
QString terminalText(std::string_view text);

}  // namespace orvo
