#include "run/assemble.h"

#include <memory>

#include "run/assembly.h"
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

int assemble_in_memory(const std::string& source_path, const std::vector<std::string>& definitions,
                       std::ostream& errors, AssembledProgram& program) {
    // The console text goes nowhere: a stream without a buffer drops it.
    std::ostream dropped(nullptr);
    const auto run = std::make_unique<Assembly>();
    run->console = &dropped;
    run->diagnostics.set_stream(&errors);
    run->options.source_path = source_path;
    run->options.write_files = false;
    for (const std::string& definition : definitions) {
        if (!collect_definition(run->options, run->diagnostics, dropped, definition)) return 1;
    }
    AssembledProgram kept;
    const int status = run_assembly(*run, &kept);
    if (status == 0) program = std::move(kept);
    return status;
}

}  // namespace kestrive
