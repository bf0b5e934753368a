// The operand encoder: the bytes of an instruction line in pass 2.
#pragma once

#include "../include/state.h"

namespace kestrive {

// Completes the bytes of the current line in state.line_output and checks
// its operands. Returns 0, 9, 17, 18 or 22.
Status encode_operands(AssemblerState& state);

}  // namespace kestrive
