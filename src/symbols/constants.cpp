#include "constants.h"

namespace kestrive {

namespace {

// 0-9, A-F, a-f.
constexpr bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return static_cast<unsigned>(c - 'a' + 10);
}

// Range test on the full value of the digits: the running value is capped
// once it is past 65535, so any number of digits is judged correctly.
constexpr std::uint32_t OVER_RANGE = 0x10000;

Status finish(std::uint32_t value, std::uint16_t& out) {
    if (value > 0xFFFF) return ERR_OPERAND_RANGE_OVER;
    out = static_cast<std::uint16_t>(value);
    return OK;
}

std::uint32_t accumulate(std::uint32_t value, unsigned base, unsigned digit) {
    value = value * base + digit;
    return value > 0xFFFF ? OVER_RANGE : value;
}

}  // namespace

Status parse_constant(std::string_view text, std::uint16_t& value) {
    if (text.empty()) return ERR_ILLEGAL_OPERAND;
    if (text.size() > 256) return ERR_OPERAND_TOO_LONG;

    const char first = text.front();
    if ((first == '"' || first == '\'') && text.back() == first && text.size() > 1) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(text[i])); };
        if (text.size() == 3) {
            value = byte(1);
            return OK;
        }
        if (text.size() == 4) {
            value = static_cast<std::uint16_t>(byte(1) * 256 + byte(2));
            return OK;
        }
        return ERR_ILLEGAL_OPERAND;
    }

    std::uint32_t number = 0;
    if (first == '&' && text.size() >= 2 && (text[1] == 'B' || text[1] == 'b')) {
        for (char c : text.substr(2)) {
            if (c != '0' && c != '1') return ERR_ILLEGAL_OPERAND;
            number = accumulate(number, 2, static_cast<unsigned>(c - '0'));
        }
        return finish(number, value);
    }

    if (first == '&' || first == '$' || (first == '0' && text.size() >= 2 && (text[1] == 'x' || text[1] == 'X'))) {
        std::size_t prefix = 1;
        if (text.size() >= 2) {
            char second = text[1];
            if (second == 'x' || second == 'X' || second == 'h' || second == 'H') prefix = 2;
        }
        std::string_view digits = text.substr(prefix);
        if (digits.empty()) return ERR_ILLEGAL_OPERAND;
        for (char c : digits) {
            if (!is_hex_digit(c)) return ERR_ILLEGAL_OPERAND;
            number = accumulate(number, 16, hex_value(c));
        }
        return finish(number, value);
    }

    for (char c : text) {
        if (c < '0' || c > '9') return ERR_ILLEGAL_OPERAND;
        number = accumulate(number, 10, static_cast<unsigned>(c - '0'));
    }
    return finish(number, value);
}

}  // namespace kestrive
