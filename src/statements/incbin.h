// INCBIN: raw binary files, and monochrome bitmaps converted to column bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "statements/statement.h"

namespace kestrive {

inline constexpr std::size_t BMP_HEADER_BYTES = 62;

// Includes the named file at the location counter: sets line_output.length
// and, in pass 2, line_output.included_data. Returns 0, 21, 28 or 29.
Status include_binary(StatementContext& ctx, std::string_view name);

// A raw file: size (and in pass 2 the bytes). Returns 0, 21 or 28.
Status read_raw_file(StatementContext& ctx, InputFile& file, std::uint16_t& size);

// A .BMP file: output size (and in pass 2 the column bytes). 0, 21 or 29.
Status convert_bitmap(StatementContext& ctx, InputFile& file, std::uint16_t& size);

}  // namespace kestrive
