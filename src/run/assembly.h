// One assembly run: file names, the two passes, the object image, the end.
#pragma once

#include "../include/state.h"

namespace kestrive {

struct AssembledProgram;

// Runs the assembly of state.source_path. Returns the exit status: 0 after
// a complete assembly, 1 after any failure. After a complete assembly the
// image, its addresses and the map are copied to kept when it is given.
int run_assembly(AssemblerState& state, AssembledProgram* kept = nullptr);

// Derives listing and object names, checks them and opens the source.
// 0 when all is well, 1 otherwise (the message is printed).
int derive_file_names(AssemblerState& state);

// The per-pass state, before each pass.
void reset_pass_state(AssemblerState& state);

}  // namespace kestrive
