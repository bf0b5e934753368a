// Hints for a mnemonic that names nothing: the names of the language it may
// have been meant to be, and, when the line reads as a label written
// without its colon, that the label needs one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "source/line_fields.h"

namespace kestrive {

inline constexpr std::size_t MAX_SUGGESTED_NAMES = 3;
inline constexpr std::size_t MAX_SUGGESTION_EDITS = 2;

// The fewest edits of one character that turn a into b: an insertion, a
// deletion, a substitution, or a swap of two neighbouring characters
// (each character takes part in at most one swap). Bytes are compared as
// they are, so callers fold the case first.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The names of instructions, pseudo-instructions and directives (IF, ELSE,
// ENDIF) that the upper-case name may have been meant to be: those at most
// MAX_SUGGESTION_EDITS edits from it and fewer edits from it than the
// longer of the two has characters, so that something of what was written
// stays. At most MAX_SUGGESTED_NAMES of them, the nearest first; among
// names as near, those that begin with the name's first character come
// first, the rest in alphabetical order.
std::vector<std::string_view> suggested_names(std::string_view upper_name);

// Whether the line reads as a label without its colon: it has no label,
// its mnemonic is a valid name, and its first operand field begins with
// the name of an instruction or a pseudo-instruction (up to the first
// character that is no letter or digit, or the first blank dropped there).
bool reads_as_label_without_colon(const LineFields& fields);

// What follows the detail of an unknown mnemonic: "; a label needs a colon:
// 'NAME:'" when the line reads as a label without its colon, then "; did
// you mean A, B or C?" (or "A or B?", or "A?") with the suggested names.
// Empty when neither applies.
std::string unknown_mnemonic_hints(const LineFields& fields);

}  // namespace kestrive
