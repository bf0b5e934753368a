// The disassembler's guarantee, checked in-process: an object disassembled,
// the source assembled again in every format, the objects and the listing
// compared. Used by the unit tests and by the fuzz harness.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disasm/disassembler.h"
#include "objects/object_reader.h"

namespace kestrive::testing {

// An object as a file of the given format holds it: HEX and DMP records
// of every run, in run order; PBF and BIN take a single run (the BIN's
// load address is that run's address). With exec, the PBF header names
// PROG.EXE and that execute address, else PROG.BIN and 0.
std::string object_text(ObjectFormat format, const std::vector<ObjectSegment>& runs,
                        std::optional<std::uint16_t> exec = std::nullopt);

// The bytes that kestrive places for source that puts runs at their
// addresses: one image from the first ORG on, the gaps as 00 bytes. The
// first ORG is the lowest run, or the run that ends at FFFF when another
// starts at 0000 (the location counter wraps from there).
struct ContiguousImage {
    std::uint16_t load_address = 0;
    std::vector<std::uint8_t> bytes;
};
ContiguousImage contiguous_image(const std::vector<ObjectSegment>& runs);

// Reads object_text in format (load for BIN), disassembles it with extra
// options, assembles the source as PROG.ASM in dir in each of the four
// formats (only as HEX without every_format) and checks that every object is the object kestrive writes for
// contiguous_image of the runs read (START from a PBF header included),
// that the listing shows each source line unchanged in its source column
// and each instruction with its opcode's cycle text. Returns a description
// of the first fault, or the empty text.
std::string check_round_trip(const std::filesystem::path& dir, ObjectFormat format, const std::string& text,
                             std::uint16_t load = 0, const DisassemblyOptions& extra = {},
                             bool every_format = true);

// Runs kestrive in-process on source written to dir/PROG.ASM with the
// object switch for format; the exit status, the console in *console.
int assemble_in_process(const std::filesystem::path& dir, const std::string& source, ObjectFormat format,
                        std::string* console = nullptr);

}  // namespace kestrive::testing
