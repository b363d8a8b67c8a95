/*
 * Passes the text to the Windows C runtime in chunks until none is left.
 */
#include <io.h>

#include <climits>

#include "log/log_stream.h"

namespace orvo {

bool writeToDescriptor(std::FILE* stream, std::string_view text) {
    const int descriptor = _fileno(stream);
    while (!text.empty()) {
        // _write returns its count as an int, so one chunk never exceeds INT_MAX.
        const unsigned int chunk = text.size() > INT_MAX ? INT_MAX : unsigned(text.size());
        const int written = _write(descriptor, text.data(), chunk);
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace orvo
