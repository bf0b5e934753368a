// The listing file: page header, one entry per listed line, the error
// report, and the trailer with the symbol map and the addresses.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/error_codes.h"
#include "base/files.h"
#include "base/version.h"
#include "source/line_fields.h"
#include "statements/line_output.h"
#include "statements/pass_state.h"
#include "symbols/symbol_table.h"

namespace kestrive {

inline constexpr std::size_t BYTES_PER_LISTING_LINE = 4;
inline constexpr std::size_t COMMENT_COLUMN = 30;
inline constexpr std::size_t ERROR_TABLE_ROWS = 28;
inline constexpr std::size_t ERROR_TABLE_SEARCHED = 27;

struct ErrorEntry {
    std::int16_t code;
    std::string_view message;
};

extern const ErrorEntry ERROR_TABLE[ERROR_TABLE_ROWS];

// The listing of a run: its file and how its lines are laid out.
struct Listing {
    TextOutputFile file;
    // The source as the headers name it.
    std::string source_path;
    // The /tab layout.
    bool tab = false;
    // Every listed line is also written to the console (after an error).
    bool echo_to_console = false;
    std::ostream* console = nullptr;
    // Scratch text, kept to reuse its memory.
    std::string text;
};

void write_page_header(Listing& listing);
// Lists the current line unless the listing is switched off, and carries
// out a pending EJECT after it.
void write_listing_line(Listing& listing, PassState& pass, const LineFields& fields, const LineOutput& output,
                        LineNumber line);
// Lists the failing line and "LINE:%d ERROR CODE:%03d %s" on the console and
// in the listing.
void report_error(Listing& listing, PassState& pass, const LineFields& fields, const LineOutput& output,
                  LineNumber line, Status code);
std::string_view error_message(Status code);
// The end of the listing: the completion line, the map and the addresses.
void write_listing_trailer(Listing& listing, const SymbolTable& symbols, const PassState& pass);

}  // namespace kestrive
