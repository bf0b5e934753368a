// Symbol names, definitions and lookups, and the NAME=VALUE definitions of
// the command line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <ostream>

#include "base/diagnostics.h"
#include "base/options.h"
#include "base/pass.h"
#include "symbols/expression.h"
#include "symbols/symbol_table.h"

namespace kestrive {

inline constexpr std::size_t MAX_NAME_CHARS = 16;

// The bytes of names: NAME_START may begin one (A-Z a-z @ _), NAME_BYTE may
// stand anywhere in one (those and 0-9).
inline constexpr std::uint8_t NAME_START = 1;
inline constexpr std::uint8_t NAME_BYTE = 2;
inline constexpr std::array<std::uint8_t, 256> NAME_CLASS = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' || c == '_';
        if (letter) table[c] = NAME_START | NAME_BYTE;
        if (c >= '0' && c <= '9') table[c] = NAME_BYTE;
    }
    return table;
}();

// True when the text is a valid symbol name: 1 to 16 bytes, NAME_START
// first, NAME_BYTE throughout.
inline bool is_valid_name(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_CHARS) return false;
    if (!(NAME_CLASS[static_cast<unsigned char>(name.front())] & NAME_START)) return false;
    for (char c : name.substr(1)) {
        if (!(NAME_CLASS[static_cast<unsigned char>(c)] & NAME_BYTE)) return false;
    }
    return true;
}

// 0 for a valid name; 9 empty, 4 longer than 16, 14 a leading digit or a
// character outside A-Z a-z 0-9 @ _.
Status validate_name(std::string_view name);

// 0, 13 when the name is defined already, 16 when no memory is left.
Status define_symbol(SymbolTable& symbols, std::string_view name, std::uint16_t value);

// 0 and the value, or 15 when the name is not defined (value unwritten).
Status lookup_symbol(const SymbolTable& symbols, std::string_view name, std::uint16_t& value);

// Evaluates an operand of the current line in the given pass. A failure
// records its detail in diagnostics. With undefined given, it receives the
// first name the evaluation did not find (empty when all were known).
Status evaluate_operand(const SymbolTable& symbols, Pass pass, Diagnostics& diagnostics, std::string_view text,
                        ExprResult& result, std::string* undefined = nullptr);

// The detail of 15 for a value that must be known where it is used.
std::string undefined_before_use(std::string_view name);

// Defines a label of the source; a failure (13, 16) records its detail.
Status define_label(SymbolTable& symbols, Diagnostics& diagnostics, std::string_view name, std::uint16_t value);

// Binds the command-line definitions before pass 1: constants are defined,
// symbol names are checked. Prints "Invalid /SET name." and returns the code
// of the first failure.
Status define_set_constants(const Options& options, SymbolTable& symbols, Diagnostics& diagnostics,
                            std::ostream& console);

// For an EQU label bound in pass 1: defines every command-line NAME whose
// VALUE is this label. Returns 1 when a definition's NAME is the label
// itself, else 0, or 13/16 from a failed definition (with its detail).
Status bind_set_aliases(const Options& options, SymbolTable& symbols, Diagnostics& diagnostics, std::string_view label,
                        std::uint16_t value);

}  // namespace kestrive
