// Whole object images back to source that kestrive assembles to the same
// bytes at the same addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disasm/decode.h"
#include "objects/object_reader.h"

namespace kestrive {

// A range of addresses to be written as DB lines, whatever the bytes are.
struct DataRange {
    std::uint16_t address = 0;
    std::uint32_t length = 0;  // address + length is at most 10000 hex
};

struct DisassemblyOptions {
    std::vector<DataRange> data_ranges;
    // Written as START before the first ORG (a PBF object of a program that
    // had START).
    std::optional<std::uint16_t> start_address;
};

struct DisassemblyResult {
    std::string source;  // lines ended by "\n"
    std::string error;   // empty on success
    bool ok() const { return error.empty(); }
};

// The START a read object asks for: a PBF header's execute address when
// its program name ends in .EXE (the assembler's mark of START) or the
// address is not 0; nothing for the other formats.
std::optional<std::uint16_t> start_address_of(const ObjectReadResult& object);

// Source for the whole image: an ORG per run of bytes, one line per
// instruction, labels at the targets inside the image, DB and DW lines for
// everything that is not an instruction. Segments as object readers give
// them: ascending, neither overlapping nor touching.
DisassemblyResult disassemble(std::span<const ObjectSegment> segments, const DisassemblyOptions& options = {});

}  // namespace kestrive
