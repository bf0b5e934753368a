// The statement processor: one source line per call, in either pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/name_index.h"
#include "base/options.h"
#include "source/line_fields.h"
#include "source/source_stack.h"
#include "statements/line_output.h"
#include "statements/pass_state.h"
#include "symbols/expression.h"
#include "symbols/symbol_table.h"

namespace kestrive {

// The parts of a run that the statements of a line read and change; the
// run owns them.
struct StatementContext {
    const Options& options;
    PassState& pass;
    SourceStack& sources;
    SymbolTable& symbols;
    LineFields& fields;
    LineOutput& output;
    Diagnostics& diagnostics;
    std::ostream& console;
};

// Evaluates an operand of the current line in the current pass; a failure
// records its detail. With undefined given, it receives the first name the
// evaluation did not find (empty when all were known).
Status evaluate_operand(StatementContext& ctx, std::string_view text, ExprResult& result,
                        std::string* undefined = nullptr);

// Defines a label of the source; a failure (13, 16) records its detail.
Status define_label(StatementContext& ctx, std::string_view name, std::uint16_t value);

// The address overflow rule: a block of `size` bytes placed at the location
// counter must end at 0xFFFF at the latest (the sum taken without 16-bit
// wrap-around); the location counter then wraps to 0.
inline bool fits_in_address_space(std::uint16_t location_counter, std::uint64_t size) {
    return location_counter + size <= 0x10000;
}

// The detail of 21: a block of `size` bytes at the location counter that
// would reach past 0xFFFF.
std::string past_end_of_memory(std::uint16_t location_counter, std::uint64_t size);

// The pseudo-instructions by name, and the index that finds them.
inline constexpr std::array<NamedCode, 12> PSEUDO_OP_NAMES{{
    {"EQU", PSEUDO_EQU},
    {"ORG", PSEUDO_ORG},
    {"START", PSEUDO_START},
    {"DS", PSEUDO_DS},
    {"DB", PSEUDO_DB},
    {"DW", PSEUDO_DW},
    {"DL", PSEUDO_DL},
    {"INCLUDE", PSEUDO_INCLUDE},
    {"INCBIN", PSEUDO_INCBIN},
    {"LIST", PSEUDO_LIST},
    {"NOLIST", PSEUDO_NOLIST},
    {"EJECT", PSEUDO_EJECT},
}};
inline constexpr NameIndex<5> PSEUDO_OP_INDEX(PSEUDO_OP_NAMES);

// The pseudo-instruction of an upper-case name, or nothing. The key form is
// looked up several times a line, so it is inlined where it is used.
std::optional<PseudoOp> find_pseudo_op(std::string_view upper_name);
inline std::optional<PseudoOp> find_pseudo_op(NameKey upper_name) { return PSEUDO_OP_INDEX.find_as<PseudoOp>(upper_name); }

// Reads, tokenizes and carries out the next source line. Returns 0 (go on),
// 2 (end of the main source, no line) or an ErrorCode. Leaves the line in
// ctx.fields and its contribution in ctx.output.
Status assemble_line(StatementContext& ctx);

}  // namespace kestrive
