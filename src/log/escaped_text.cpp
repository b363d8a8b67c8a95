#include "log/escaped_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvo {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
// The first byte of every UTF-8 encoding that is escaped: C1 controls (U+0080..U+009F), U+061C,
// and the marks, separators and bidirectional controls of U+200E..U+2069.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kArabicMarkLead = 0xD8;
constexpr unsigned char kPunctuationLead = 0xE2;

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// A C0 control, DEL, or a byte of 0xC2..0xE2, the one range that holds all three lead bytes.
// The range lets text of other scripts through to the slow path, which keeps it as it is;
// Korean text (lead bytes 0xEA..0xED) and ASCII stay out of it.
bool mayStartEscape(unsigned char byte) {
    return isControl(byte) || (byte >= kC1Lead && byte <= kPunctuationLead);
}

// mayStartEscape for eight bytes at once: the high bit of each such byte is set. Each byte is
// split into its high bit and its low seven bits, so that no sum carries into the next byte.
std::uint64_t mayStartEscapeBytes(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kOnes);
    const std::uint64_t from20 = low + (0x80 - 0x20) * kOnes;  // high bit: low >= 0x20
    const std::uint64_t is7F = low + kOnes;                    // high bit: low == 0x7F
    const std::uint64_t from42 = low + (0x80 - 0x42) * kOnes;  // high bit: low >= 0x42
    const std::uint64_t from63 = low + (0x80 - 0x63) * kOnes;  // high bit: low >= 0x63
    const std::uint64_t control = ~word & (~from20 | is7F);
    const std::uint64_t lead = word & from42 & ~from63;
    return (control | lead) & kHighBits;
}

std::uint64_t wordAt(std::string_view text, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

// Almost every line has none of these bytes, and is then appended as it is. Eight bytes at a
// time, without a branch per word; the last word overlaps the one before it.
bool mayNeedEscape(std::string_view text) {
    if (text.size() < 8)
        return std::any_of(text.begin(), text.end(), [](char byte) {
            return mayStartEscape(static_cast<unsigned char>(byte));
        });
    std::uint64_t found = 0;
    for (std::size_t at = 0; at + 8 < text.size(); at += 8)
        found |= mayStartEscapeBytes(wordAt(text, at));
    found |= mayStartEscapeBytes(wordAt(text, text.size() - 8));
    return found != 0;
}

bool isFormatControl(char32_t codePoint) {
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x2028 && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

struct Encoded {
    char32_t codePoint = 0;
    std::size_t length = 0;  // 0: nothing to escape starts here
};

// The character at the front of `text` when it is the exact UTF-8 encoding of one written as
// "\uXXXX".
Encoded escapedCharacterAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto isContinuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (text.size() >= 2 && byte(0) == kC1Lead && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return {byte(1), 2};
    if (text.size() >= 2 && byte(0) == kArabicMarkLead && byte(1) == 0x9C) return {0x061C, 2};
    if (text.size() >= 3 && byte(0) == kPunctuationLead && isContinuation(1) && isContinuation(2)) {
        const char32_t codePoint = 0x2000 | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        if (isFormatControl(codePoint)) return {codePoint, 3};
    }
    return {};
}

void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(kHex[(value >> shift) & 0xF]);
}

void appendControlEscape(std::string& out, unsigned char byte) {
    if (byte == '\n') {
        out.append("\\n");
    } else if (byte == '\r') {
        out.append("\\r");
    } else if (byte == '\t') {
        out.append("\\t");
    } else {
        out.append("\\x");
        appendHex(out, byte, 2);
    }
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
    if (!mayNeedEscape(text)) {
        out.append(text);
        return;
    }
    std::size_t plainFrom = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!mayStartEscape(byte)) {
            ++at;
            continue;
        }
        if (isControl(byte)) {
            out.append(text.substr(plainFrom, at - plainFrom));
            appendControlEscape(out, byte);
            plainFrom = ++at;
            continue;
        }
        const Encoded encoded = escapedCharacterAt(text.substr(at));
        if (encoded.length == 0) {
            ++at;
            continue;
        }
        out.append(text.substr(plainFrom, at - plainFrom));
        out.append("\\u");
        appendHex(out, encoded.codePoint, 4);
        at += encoded.length;
        plainFrom = at;
    }
    out.append(text.substr(plainFrom));
}

}  // namespace orvo
