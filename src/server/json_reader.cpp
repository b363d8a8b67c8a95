#include "server/json_reader.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orvo {
namespace {

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < token.size() && token[at] >= '0' && token[at] <= '9') ++at;
        return at - from;
    };
    if (at < token.size() && token[at] == '-') ++at;
    if (at < token.size() && token[at] == '0') {
        ++at;
    } else if (digits() == 0) {
        return false;
    }
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (digits() == 0) return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == token.size();
}

bool integerOutOfRange(std::string_view token) {
    const bool negative = token.front() == '-';
    const std::string_view digits = negative ? token.substr(1) : token;
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

bool fractionOutOfRange(std::string_view token) {
    const std::string text(token);
    errno = 0;
    std::strtod(text.c_str(), nullptr);
    return errno == ERANGE;
}

// Copies `piece` with every well-formed number that does not fit in 64 bits (an integer) or in
// a double (a fraction or exponent) replaced by 0 or 0.0 of the same length, so the parser can
// read the envelope. Returns false when there was no such number.
bool neutraliseOutOfRangeNumbers(std::string_view piece, std::string& copy) {
    copy.assign(piece);
    bool replaced = false;
    bool inString = false;
    for (std::size_t at = 0; at < copy.size(); ++at) {
        const char c = copy[at];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        std::size_t end = at;
        while (end < copy.size() && isNumberChar(copy[end])) ++end;
        const std::string_view token(copy.data() + at, end - at);
        if (isJsonNumber(token)) {
            const bool integer = token.find_first_of(".eE") == std::string_view::npos;
            if (integer ? integerOutOfRange(token) : fractionOutOfRange(token)) {
                const std::string_view zero = integer ? "0" : "0.0";
                copy.replace(at, token.size(),
                             std::string(zero) + std::string(token.size() - zero.size(), ' '));
                replaced = true;
            }
        }
        at = end - 1;
    }
    return replaced;
}

}  // namespace

simdjson::simdjson_result<simdjson::dom::element> JsonReader::parse(std::string_view piece) {
    largeParser_.reset();
    simdjson::dom::parser& parser =
        piece.size() <= kReusedCapacity
            ? parser_
            : *(largeParser_ = std::make_unique<simdjson::dom::parser>());
    auto result = parser.parse(piece.data(), piece.size(), false);
    // JSON sets no limit on numbers; the parser does. Such a number is payload or a "status"
    // whose type alone counts, so it is read as a zero of the same kind.
    std::string readable;
    if (result.error() == simdjson::NUMBER_ERROR && neutraliseOutOfRangeNumbers(piece, readable)) {
        // Rare: the parser copies the text into padded memory of its own.
        auto retried = parser.parse(readable.data(), readable.size(), true);
        if (!retried.error()) return retried;
    }
    return result;
}

}  // namespace orvo
