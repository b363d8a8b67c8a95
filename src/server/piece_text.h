#pragma once

#include <string_view>

namespace orvo {

bool isValidUtf8(std::string_view bytes);

// True when the piece holds nothing but white space in the Unicode sense (the White_Space
// property, plus the byte-order mark U+FEFF). Expects valid UTF-8.
bool isBlank(std::string_view utf8);

}  // namespace orvo
