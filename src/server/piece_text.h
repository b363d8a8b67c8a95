#pragma once

#include <string_view>

namespace orvo {

bool isValidUtf8(std::string_view bytes);

// True when the bytes are nothing but UTF-8 white space in the Unicode sense (the White_Space
// property, plus the byte-order mark U+FEFF); a blank piece is therefore valid UTF-8.
bool isBlank(std::string_view bytes);

}  // namespace orvo
