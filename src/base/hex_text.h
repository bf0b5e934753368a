// Upper-case hexadecimal digits, as the listing and the object formats
// write them ("%02X", "%04X").
#pragma once

#include <cstddef>
#include <string>

namespace kestrive {

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Stores the two digits of the low byte of value at to; gives the end.
inline char* put_hex2(char* to, unsigned value) {
    to[0] = HEX_DIGITS[(value >> 4) & 0xF];
    to[1] = HEX_DIGITS[value & 0xF];
    return to + 2;
}

// Stores the four digits of the low 16 bits of value at to; gives the end.
inline char* put_hex4(char* to, unsigned value) {
    return put_hex2(put_hex2(to, (value >> 8) & 0xFF), value & 0xFF);
}

// Out: std::string or any text with append(const char*, std::size_t).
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
