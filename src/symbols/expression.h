// The expression evaluator: one left-to-right reading of the operand in a
// single loop, operators of five levels of precedence waiting on a stack,
// under "!", parentheses and suffixes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_codes.h"
#include "base/pass.h"
#include "symbols/symbol_table.h"

namespace kestrive {

// Whether every symbol of an evaluated expression was defined.
enum ExprType : std::uint8_t { EXPR_DEFINED, EXPR_UNDEFINED };

struct ExprResult {
    std::uint16_t value = 0;
    ExprType type = EXPR_DEFINED;
};

// What an evaluation can tell beyond its code, for the diagnostics: why it
// failed, and the first symbol it did not find (with EXPR_UNDEFINED, or the
// name behind a failure with 15).
struct ExprDiagnosis {
    std::string detail;
    std::string undefined_name;
};

// Evaluates an operand text. The first pass counts undefined symbols as 0
// and reports EXPR_UNDEFINED; the second fails with 15 on them. On failure result is
// left unchanged. diagnosis, when given, is filled as described above.
Status evaluate_expression(std::string_view text, Pass pass, const SymbolTable& symbols,
                           ExprResult& result, ExprDiagnosis* diagnosis = nullptr);

}  // namespace kestrive
