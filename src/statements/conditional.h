// Conditional assembly: IF, ELSE and ENDIF.
#pragma once

#include <cstdint>
#include <string_view>

#include "../include/state.h"

namespace kestrive {

enum ConditionalCode : std::uint16_t { COND_IF = 0, COND_ELSE = 1, COND_ENDIF = 2 };

// 0 "IF", 1 "ELSE", 2 "ENDIF" for an upper-case name, else 17.
std::uint16_t find_conditional(std::string_view upper_name);
std::uint16_t find_conditional(NameKey upper_name);

// Carries out the directive of the current line.
Status assemble_conditional(AssemblerState& state, std::uint16_t code);

}  // namespace kestrive
