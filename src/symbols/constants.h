// Numeric and character constants.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error_codes.h"

namespace kestrive {

// Reads one constant: 'c', 'cc', &Bbits, &H/&/$/$H/&X/0x hexadecimal, or
// decimal. Returns 0 and stores the value, or 4, 9 or 18 and leaves value
// unwritten. 9 also means "not a constant, maybe a symbol".
Status parse_constant(std::string_view text, std::uint16_t& value);

}  // namespace kestrive
