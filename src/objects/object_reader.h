// Reading object files back: the inverse of format_object for the hexadecimal
// dump, PBF text, Intel HEX and raw binary. Pure functions from a file's
// bytes to the bytes it places and their addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/options.h"

namespace kestrive {

// A run of bytes at consecutive addresses. It never runs past FFFF: bytes
// that a file places across the end of the address space continue in a run
// of their own at 0000.
struct ObjectSegment {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;

    std::uint32_t end() const { return address + static_cast<std::uint32_t>(bytes.size()); }
    bool operator==(const ObjectSegment&) const = default;
};

// What is wrong with a file. line is the 1-based number of the line at
// fault, 0 when the fault belongs to the whole file.
struct ObjectReadError {
    std::size_t line = 0;
    std::string message;
};

struct ObjectReadResult {
    // In ascending order of address; no two overlap or touch (touching runs
    // are joined).
    std::vector<ObjectSegment> segments;
    // The execute address of a PBF header (0 there when the program had no
    // START); absent for the other formats.
    std::optional<std::uint16_t> execute_address;
    // The program name of a PBF header (NAME.EXE after START, NAME.BIN
    // without); absent for the other formats.
    std::optional<std::string> program_name;
    std::optional<ObjectReadError> error;

    bool ok() const { return !error.has_value(); }
};

// The format named by the path's extension, upper or lower case: .hex
// (or .ihx, the other usual name of Intel HEX files), .dmp, .pbf, .bin.
// Nothing for any other name.
std::optional<ObjectFormat> object_format_of_path(std::string_view path);

// Reads a whole file in the given format. load_address is where a BIN
// file's first byte goes; the text formats carry their own addresses.
ObjectReadResult read_object(ObjectFormat format, std::string_view contents, std::uint16_t load_address = 0);

ObjectReadResult read_dmp(std::string_view contents);
ObjectReadResult read_pbf(std::string_view contents);
ObjectReadResult read_hex(std::string_view contents);
ObjectReadResult read_bin(std::string_view contents, std::uint16_t load_address);

// "NAME: line N: message", or "NAME: message" for a fault of the whole file.
std::string describe_read_error(std::string_view file_name, const ObjectReadError& error);

}  // namespace kestrive
