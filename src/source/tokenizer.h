// Splitting one source line into label, mnemonic, operand fields and comment.
#pragma once

#include <string>
#include <string_view>

#include "base/error_codes.h"
#include "source/line_fields.h"

namespace kestrive {

// Tokenizes the line (its text ends at the first zero byte or at the end of
// the view) into fields, which must be cleared beforehand. Returns 0 or one
// of 4, 5, 9, 12, 14; on failure fields keep what was stored so far, and
// problem, when given, receives the reason in words.
Status tokenize_line(std::string_view line, LineFields& fields, std::string* problem = nullptr);

// Upper-case copy (a to z only) through which mnemonics and directive names
// are compared. A text longer than 256 characters gives the empty text.
std::string copy_upper(std::string_view text);

// The text with a to z turned into A to Z and every other byte unchanged,
// whatever its length.
std::string upper_ascii(std::string_view text);

}  // namespace kestrive
