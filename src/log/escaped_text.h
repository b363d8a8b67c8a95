#pragma once

#include <string>
#include <string_view>

namespace orvo {

// Appends `text` with every character that could break a line or steer how a reader shows it
// written as an escape, so that text from a terminal stays plain text in a log line or on the
// screen. C0 controls and DEL become "\n", "\r", "\t" or "\x1b"; C1 controls, the line and
// paragraph separators and the bidirectional controls become "\u0085", "\u2028", "\u202e".
// Only exact UTF-8 encodings of these are escaped: bytes that are not valid UTF-8 stay as they
// are, so the text is never made worse and nothing is lost.
void appendEscapedText(std::string& out, std::string_view text);

}  // namespace orvo
