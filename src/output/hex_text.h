// Upper-case hexadecimal digits, as the listing and the object formats
// write them ("%02X", "%04X").
#pragma once

#include <array>
#include <cstring>
#include <string>

namespace kestrive {

// The two digits of every byte value, byte b at 2 * b: a byte is written
// with one two-character move.
inline constexpr std::array<char, 512> HEX_PAIRS = [] {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t b = 0; b < 256; ++b) {
        pairs[2 * b] = DIGITS[b >> 4];
        pairs[2 * b + 1] = DIGITS[b & 0xF];
    }
    return pairs;
}();

// Stores the two digits of the low byte of value at to; gives the end.
inline char* put_hex2(char* to, unsigned value) {
    std::memcpy(to, HEX_PAIRS.data() + 2 * (value & 0xFF), 2);
    return to + 2;
}

// Stores the four digits of the low 16 bits of value at to; gives the end.
inline char* put_hex4(char* to, unsigned value) {
    return put_hex2(put_hex2(to, (value >> 8) & 0xFF), value & 0xFF);
}

// Out: std::string or any text with append(const char*, size_t).
template <class Out>
inline void append_hex2(Out& out, unsigned value) {
    char pair[2];
    put_hex2(pair, value);
    out.append(pair, 2);
}

template <class Out>
inline void append_hex4(Out& out, unsigned value) {
    char digits[4];
    put_hex4(digits, value);
    out.append(digits, 4);
}

}  // namespace kestrive
