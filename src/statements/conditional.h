// Conditional assembly: IF, ELSE and ENDIF.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "../include/state.h"
#include "name_index.h"

namespace kestrive {

enum ConditionalCode : std::uint16_t { COND_IF = 0, COND_ELSE = 1, COND_ENDIF = 2 };

inline constexpr NameIndex<3> CONDITIONAL_INDEX(std::array<NamedCode, 3>{{
    {"IF", COND_IF},
    {"ELSE", COND_ELSE},
    {"ENDIF", COND_ENDIF},
}});

// 0 "IF", 1 "ELSE", 2 "ENDIF" for an upper-case name, else 17. The key
// form is looked up on every line, so it is inlined where it is used.
std::uint16_t find_conditional(std::string_view upper_name);
inline std::uint16_t find_conditional(NameKey upper_name) { return CONDITIONAL_INDEX.find(upper_name, NOT_FOUND); }

// Carries out the directive of the current line.
Status assemble_conditional(AssemblerState& state, std::uint16_t code);

}  // namespace kestrive
