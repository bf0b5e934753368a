// The symbol map of a listing written by kestrive, read back so that an
// object program gets the names of its source (--map FILE.lst).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/assemble.h"

namespace kestrive::sim {

// Reads the map section of a listing's text, in the listing's order, into
// map (appending). Lines may end in CR LF or LF. The map follows the line
// "ASSEMBLY COMPLETE, NO ERRORS FOUND": the title line "... - MAP LIST OF
// [SOURCE]", the column header, a rule of dashes, entries " NAME : XXXXh"
// (one or two a line), a blank line; then the " START ADDRESS" line, which
// shows that the listing is whole. A complete assembly without symbols has
// no map section: the map is then empty. Returns false with a one-line
// message naming path (and the line, counted from 1, where one is at fault)
// for a listing of a failed assembly, one cut short or a malformed line.
bool parse_listing_map(std::string_view text, const std::string& path, std::vector<MapEntry>& map,
                       std::string& error);

// The same for the file at path; false also when it cannot be read.
bool read_listing_map(const std::string& path, std::vector<MapEntry>& map, std::string& error);

}  // namespace kestrive::sim
