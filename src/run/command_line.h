// The program's entry: banner, switches, NAME=VALUE definitions.
#pragma once

#include <ostream>
#include <string_view>

#include "base/diagnostics.h"
#include "base/options.h"

namespace kestrive {

struct AssembledProgram;

// The whole program: argv[0] is the program's name, argv[1] the source.
// Console output goes to console, diagnostics to errors (standard error in
// the program). Returns the exit status. After a complete assembly its
// result is copied to kept when it is given.
int kestrive_main(int argc, const char* const* argv, std::ostream& console, std::ostream& errors,
                  AssembledProgram* kept = nullptr);

// Takes a NAME=VALUE argument as a definition. False, with "Invalid /SET
// name." on the console and the reason in diagnostics, when it is refused.
bool collect_definition(Options& options, Diagnostics& diagnostics, std::ostream& console,
                        std::string_view argument);

// True when no definition collected so far has this name.
bool set_name_is_unique(const Options& options, std::string_view name);

}  // namespace kestrive
