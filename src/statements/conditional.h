// Conditional assembly: IF, ELSE and ENDIF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/name_index.h"
#include "statements/statement.h"

namespace kestrive {

enum ConditionalCode : std::uint16_t { COND_IF = 0, COND_ELSE = 1, COND_ENDIF = 2 };

// The directives by name, and the index that finds them.
inline constexpr std::array<NamedCode, 3> CONDITIONAL_NAMES{{
    {"IF", COND_IF},
    {"ELSE", COND_ELSE},
    {"ENDIF", COND_ENDIF},
}};
inline constexpr NameIndex<3> CONDITIONAL_INDEX(CONDITIONAL_NAMES);

// The directive of an upper-case name ("IF", "ELSE", "ENDIF"), or nothing.
// The key form is looked up on every line, so it is inlined where it is
// used.
std::optional<ConditionalCode> find_conditional(std::string_view upper_name);
inline std::optional<ConditionalCode> find_conditional(NameKey upper_name) {
    return CONDITIONAL_INDEX.find_as<ConditionalCode>(upper_name);
}

// Carries out the directive of the current line.
Status assemble_conditional(StatementContext& ctx, ConditionalCode code);

}  // namespace kestrive
