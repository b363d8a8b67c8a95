#include "server/piece_text.h"

#include <simdjson.h>

namespace orvo {
namespace {

// The UTF-8 length of the white-space character that starts `bytes`, or 0. Only the exact
// encodings count, so an invalid sequence is never taken for white space.
std::size_t whiteSpaceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if ((lead >= 0x09 && lead <= 0x0D) || lead == 0x20) return 1;
    if (lead == 0xC2 && bytes.size() >= 2) {
        return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    }
    if (bytes.size() < 3) return 0;
    const unsigned char second = byte(1);
    const unsigned char third = byte(2);
    switch (lead) {
        case 0xE1:  // U+1680
            return second == 0x9A && third == 0x80 ? 3 : 0;
        case 0xE2:
            if (second == 0x80) {  // U+2000..U+200A, U+2028, U+2029, U+202F
                return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 ||
                               third == 0xAF
                           ? 3
                           : 0;
            }
            return second == 0x81 && third == 0x9F ? 3 : 0;  // U+205F
        case 0xE3:                                           // U+3000
            return second == 0x80 && third == 0x80 ? 3 : 0;
        case 0xEF:  // U+FEFF
            return second == 0xBB && third == 0xBF ? 3 : 0;
        default:
            return 0;
    }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

bool isBlank(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = whiteSpaceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

void appendQuoted(std::string& line, std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        line.append(text);
        return;
    }
    std::size_t cut = limit;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    line.append(text.substr(0, cut)).append("... (").append(std::to_string(text.size()));
    line.append(" 바이트)");
}

}  // namespace orvo
