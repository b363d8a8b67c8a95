#include "server/piece_text.h"

#include <simdjson.h>

namespace orvo {
namespace {

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Decodes the code point at bytes[at] of valid UTF-8 and advances at past it.
char32_t decodeAt(std::string_view bytes, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (int i = 1; i < length && at + i < bytes.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    }
    at += length;
    return c;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

bool isBlank(std::string_view utf8) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (!isWhiteSpace(decodeAt(utf8, at))) return false;
    }
    return true;
}

}  // namespace orvo
