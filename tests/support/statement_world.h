// The pieces of a run that statements work on, owned together, so that a
// test can carry out one statement without a whole run. Some 30 KB: made
// with std::make_unique.
#pragma once

#include <sstream>

#include "statements/statement.h"

namespace kestrive::testing {

struct StatementWorld {
    Options options;
    PassState pass;
    SourceStack sources;
    SymbolTable symbols;
    LineFields fields;
    LineOutput output;
    Diagnostics diagnostics;
    std::ostringstream console;

    StatementContext context() { return {options, pass, sources, symbols, fields, output, diagnostics, console}; }
};

}  // namespace kestrive::testing
