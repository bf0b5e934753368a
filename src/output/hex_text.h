// Upper-case hexadecimal digits, as the listing and the object formats
// write them ("%02X", "%04X").
#pragma once

#include <string>

namespace kestrive {

// Out: std::string or any text with append(const char*, size_t).
template <class Out>
inline void append_hex2(Out& out, unsigned value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const char pair[2] = {DIGITS[(value >> 4) & 0xF], DIGITS[value & 0xF]};
    out.append(pair, 2);
}

template <class Out>
inline void append_hex4(Out& out, unsigned value) {
    append_hex2(out, (value >> 8) & 0xFF);
    append_hex2(out, value & 0xFF);
}

}  // namespace kestrive
