#pragma once

#include <cstdio>
#include <string_view>

namespace orvo {

// Writes all of the text to the stream's descriptor, bypassing the stream's buffer and lock: a
// write blocked on a reader that never reads must not hold a lock that the rest of the program
// (such as the standard library at exit) waits for. False when the descriptor refuses it.
bool writeToDescriptor(std::FILE* stream, std::string_view text);

}  // namespace orvo
