// One assembly run: file names, the two passes, the object image, the end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/options.h"
#include "listing/listing.h"
#include "source/line_fields.h"
#include "source/source_stack.h"
#include "statements/line_output.h"
#include "statements/pass_state.h"
#include "statements/statement.h"
#include "symbols/symbol_table.h"

namespace kestrive {

struct AssembledProgram;

// Everything one run holds; each stage is handed the pieces it uses.
struct Assembly {
    Options options;
    // Where console messages go; standard output in the program.
    std::ostream* console = nullptr;
    // Diagnostics on standard error.
    Diagnostics diagnostics;

    // Derived from the source path.
    std::string listing_path;
    std::string object_path;
    std::string base_name;

    PassState pass;
    SourceStack sources;
    SymbolTable symbols;
    // The current line.
    LineFields fields;
    LineOutput output;
    Listing listing;
    std::vector<std::uint8_t> object_image;

    StatementContext statement_context() {
        return {options, pass, sources, symbols, fields, output, diagnostics, *console};
    }
    std::ostream& out() const { return *console; }
};

// Runs the assembly of options.source_path. Returns the exit status: 0
// after a complete assembly, 1 after any failure. After a complete assembly
// the image, its addresses and the map are copied to kept when it is given.
int run_assembly(Assembly& run, AssembledProgram* kept = nullptr);

}  // namespace kestrive
