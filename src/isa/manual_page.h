// The manual page kestrive-isa(7), made from the instruction table: one
// entry per row with its operand, opcode, length, cycles and effect, and the
// text around them. doc/kestrive-isa.7 is this function's output, written
// by the kestrive-isa-page program; a test keeps the two equal.
#pragma once

#include <string>
#include <string_view>

namespace kestrive {

// The whole page as roff text; version goes into its header line.
std::string isa_manual_page(std::string_view version);

}  // namespace kestrive
