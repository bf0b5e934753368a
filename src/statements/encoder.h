// The operand encoder: the bytes of an instruction line in pass 2.
#pragma once

#include "statements/statement.h"

namespace kestrive {

// Completes the bytes of the current line in ctx.output and checks
// its operands. Returns 0, 9, 17, 18 or 22.
Status encode_operands(StatementContext& ctx);

}  // namespace kestrive
