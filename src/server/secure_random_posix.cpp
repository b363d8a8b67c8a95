#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "server/secure_random.h"

namespace orvo {

void fillSecureRandom(std::span<unsigned char> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace orvo
