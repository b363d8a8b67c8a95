/*
 * Loops over POSIX write, which may take only part of the text, until all is out.
 */
#include <unistd.h>

#include <cerrno>

#include "log/log_stream.h"

namespace orvo {

bool writeToDescriptor(std::FILE* stream, std::string_view text) {
    const int descriptor = fileno(stream);
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        // A signal arrived before any byte was written, so the same text is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace orvo
