// The two passes of an assembly: the first gives every line its address and
// defines the labels, the second encodes, lists and places the bytes.
#pragma once

#include <cstdint>

namespace kestrive {

enum class Pass : std::uint8_t { FIRST, SECOND };

}  // namespace kestrive
