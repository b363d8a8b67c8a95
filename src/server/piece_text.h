#pragma once

#include <string>
#include <string_view>

namespace orvo {

bool isValidUtf8(std::string_view bytes);

// True when the bytes are nothing but UTF-8 white space in the Unicode sense (the White_Space
// property, plus the byte-order mark U+FEFF); a blank piece is therefore valid UTF-8.
bool isBlank(std::string_view bytes);

// Appends valid UTF-8 text, cut after at most `limit` bytes (never inside a character) and
// then followed by its whole size, so that a diagnostic line quoting it stays short.
void appendQuoted(std::string& line, std::string_view text, std::size_t limit);

}  // namespace orvo
