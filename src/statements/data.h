// The data definitions DB, DW and DL.
#pragma once

#include "statements/statement.h"

namespace kestrive {

// Carries out DB, DW or DL (code 4, 5 or 6) for the current line.
Status assemble_data(StatementContext& ctx, PseudoOp code);

}  // namespace kestrive
