#include "symbols/constants.h"

#include <array>

namespace kestrive {

namespace {

// The value of a digit in bases up to 16; 0xFF for a byte that is none, so
// that it is at least any base.
constexpr std::array<std::uint8_t, 256> DIGIT_VALUE = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0xFF);
    for (unsigned c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
    for (unsigned c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (unsigned c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    return table;
}();

}  // namespace

Status parse_constant(std::string_view text, std::uint16_t& value) {
    const std::size_t size = text.size();
    if (size == 0) return ERR_ILLEGAL_OPERAND;
    if (size > 256) return ERR_OPERAND_TOO_LONG;

    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const char first = text.front();
    // The opening selects the form: the base and where its digits begin.
    unsigned base = 10;
    std::size_t digits = 0;
    switch (first) {
    case '"':
    case '\'':
        // One character, or two with the first high; no other text that
        // begins with a quote is a constant.
        if (text.back() != first) return ERR_ILLEGAL_OPERAND;
        if (size == 3) {
            value = byte(1);
            return OK;
        }
        if (size == 4) {
            value = static_cast<std::uint16_t>(byte(1) * 256 + byte(2));
            return OK;
        }
        return ERR_ILLEGAL_OPERAND;
    case '&':
    case '$': {
        const char second = size >= 2 ? text[1] : '\0';
        if (first == '&' && (second == 'B' || second == 'b')) {
            // Binary; no digit at all is 0.
            base = 2;
            digits = 2;
            break;
        }
        base = 16;
        digits = (second == 'x' || second == 'X' || second == 'h' || second == 'H') ? 2 : 1;
        if (digits == size) return ERR_ILLEGAL_OPERAND;
        break;
    }
    case '0':
        if (size >= 2 && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            digits = 2;
            if (size == 2) return ERR_ILLEGAL_OPERAND;
        }
        break;
    default: break;
    }

    // The running value is capped once it is past 65535, so that any number
    // of digits is judged correctly by the range test at the end.
    std::uint32_t number = 0;
    for (std::size_t i = digits; i < size; ++i) {
        const unsigned digit = DIGIT_VALUE[byte(i)];
        if (digit >= base) return ERR_ILLEGAL_OPERAND;
        number = number * base + digit;
        if (number > 0xFFFF) number = 0x10000;
    }
    if (number > 0xFFFF) return ERR_OPERAND_RANGE_OVER;
    value = static_cast<std::uint16_t>(number);
    return OK;
}

}  // namespace kestrive
