#include "server/message_id.h"

#include <array>

#include "server/secure_random.h"

namespace orvo {

std::string secureRandomText(std::string_view alphabet, std::size_t length) {
    // Rejection sampling keeps every character equally likely for any alphabet size.
    const std::size_t limit = 256 - 256 % alphabet.size();
    std::string text;
    text.reserve(length);
    std::array<unsigned char, 64> pool{};
    std::size_t used = pool.size();
    while (text.size() < length) {
        if (used == pool.size()) {
            fillSecureRandom(pool);
            used = 0;
        }
        const unsigned char byte = pool[used++];
        if (byte < limit) text.push_back(alphabet[byte % alphabet.size()]);
    }
    return text;
}

std::string generateMessageId() {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    return secureRandomText(alphabet, 16);
}

}  // namespace orvo
