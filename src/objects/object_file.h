// The object file formats: hexadecimal dump, PBF text, Intel HEX, raw binary.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <ostream>

#include "base/diagnostics.h"
#include "base/options.h"

namespace kestrive {

struct ObjectLayout {
    std::uint16_t load_address = 0;
    std::uint16_t location_counter = 0;
    std::uint16_t exec_address = 0;
    bool start_seen = false;
};

// Name of the program in the PBF header: base_name with .EXE (after START)
// or .BIN in place of its last extension.
std::string pbf_program_name(const std::string& base_name, bool start_seen);

// The whole file's bytes in the given format, line ends as CR LF and the
// closing 0x1A for the text formats.
std::string format_object(ObjectFormat format, std::span<const std::uint8_t> image, const ObjectLayout& layout,
                          const std::string& program_name);

// Writes the image to path in the given format; base_name is the source's
// file name in upper case, for the PBF header. Prints "File Create Error."
// on the console, records why in diagnostics and returns false when the
// file cannot be written.
bool write_object_file(const std::string& path, ObjectFormat format, std::span<const std::uint8_t> image,
                       const ObjectLayout& layout, const std::string& base_name, Diagnostics& diagnostics,
                       std::ostream& console);

}  // namespace kestrive
