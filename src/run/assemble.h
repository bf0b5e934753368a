// The assembler as a library: one call that assembles a source file exactly
// as the command `kestrive SOURCE` does and hands back what it produced.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "symbols/symbol_table.h"

namespace kestrive {

// One symbol of the map, with its own copy of the name (the symbol table
// that held it is gone once the assembly has ended).
struct MapEntry {
    std::uint16_t value = 0;
    std::string name;
};

// What a complete assembly produced.
struct AssembledProgram {
    // The bytes of the object file, from load_address on.
    std::vector<std::uint8_t> image;
    std::uint16_t load_address = 0;
    // START's operand when start_seen, else the load address.
    std::uint16_t exec_address = 0;
    bool start_seen = false;
    // Every symbol with its value, in the order of the listing's map.
    std::vector<MapEntry> map;
};

// Assembles source_path as `kestrive SOURCE` would: the same banner and
// messages on console, the same diagnostics on errors, the same listing and
// default (.dmp) object file.
// Returns the exit status, 0 after a complete assembly; program is filled
// only then.
int assemble_source(const std::string& source_path, std::ostream& console, std::ostream& errors,
                    AssembledProgram& program);

// Assembles source_path in memory, as `kestrive SOURCE NAME=VALUE...`
// would with these definitions, but writes no file: no listing, no object
// file, and no console text. errors receives the diagnostic lines exactly
// as kestrive writes them to standard error (after a failure, and any
// warning). Returns the exit status; program is filled only after a
// complete assembly.
int assemble_in_memory(const std::string& source_path, const std::vector<std::string>& definitions,
                       std::ostream& errors, AssembledProgram& program);

}  // namespace kestrive
