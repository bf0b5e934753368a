// The expression evaluator: one left-to-right recursive descent over seven
// levels of precedence, sharing one cursor.
#pragma once

#include <cstdint>
#include <string_view>

#include "../include/error_codes.h"
#include "symbol_table.h"

namespace kestrive {

inline constexpr Status EXPR_DEFINED = 13;
inline constexpr Status EXPR_UNDEFINED = 14;

struct ExprResult {
    std::uint16_t value = 0;
    Status type = EXPR_DEFINED;
};

// Evaluates an operand text. pass 0 counts undefined symbols as 0 and
// reports EXPR_UNDEFINED; pass 1 fails with 15 on them. On failure result is
// left unchanged.
Status evaluate_expression(std::string_view text, std::uint16_t pass, const SymbolTable& symbols,
                           ExprResult& result);

}  // namespace kestrive
