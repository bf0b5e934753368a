// The assembler's mnemonic lookup over the shared instruction table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/name_index.h"
#include "isa/isa.h"

namespace kestrive {

// Row of the upper-case mnemonic, or nothing when no row has it.
std::optional<std::uint16_t> find_opcode(std::string_view mnemonic);
// For callers that already have the key. It has no length check and needs none: a name of 6 to 8
// characters has a key that equals no row's, and the key 0 finds nothing.
std::optional<std::uint16_t> find_opcode(NameKey mnemonic);

}  // namespace kestrive
