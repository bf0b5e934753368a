#include "run/assemble.h"

#include "run/command_line.h"

namespace kestrive {

int assemble_source(const std::string& source_path, std::ostream& console, std::ostream& errors,
                    AssembledProgram& program) {
    // The same path through the program as the command line takes, so the
    // banner, the checks of the name and every message stay identical.
    const char* const argv[] = {"kestrive", source_path.c_str(), nullptr};
    AssembledProgram kept;
    const int status = kestrive_main(2, argv, console, errors, &kept);
    if (status == 0) program = std::move(kept);
    return status;
}

}  // namespace kestrive
