// The listing file: page header, one entry per listed line, the error
// report, and the trailer with the symbol map and the addresses.
#pragma once

#include <cstdint>
#include <string_view>

#include "../include/state.h"

namespace kestrive {

inline constexpr std::string_view TITLE_TEXT = "KESTRIVE ";
inline constexpr std::string_view REVISION_TEXT = "Rev " KESTRIVE_VERSION;
inline constexpr std::size_t BYTES_PER_LISTING_LINE = 4;
inline constexpr std::size_t COMMENT_COLUMN = 30;
inline constexpr std::size_t ERROR_TABLE_ROWS = 28;
inline constexpr std::size_t ERROR_TABLE_SEARCHED = 27;

struct ErrorEntry {
    std::int16_t code;
    std::string_view message;
};

extern const ErrorEntry ERROR_TABLE[ERROR_TABLE_ROWS];

void write_page_header(AssemblerState& state);
// Lists the current line (line_number is 0-based) and echoes it to the
// console when echo_to_console is set.
void write_listing_line(AssemblerState& state, std::int32_t line_number);
// Lists the failing line and "LINE:%d ERROR CODE:%03d %s" on the console and
// in the listing.
void report_error(AssemblerState& state, std::int32_t line_number, Status code);
std::string_view error_message(Status code);
void write_listing_trailer(AssemblerState& state);

}  // namespace kestrive
