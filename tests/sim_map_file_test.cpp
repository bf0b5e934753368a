// The map of a listing read back for --map: the listing kestrive writes,
// with either line end, and the listings that hold no map.
#include <gtest/gtest.h>

#include <sstream>

#include "run/command_line.h"
#include "sim/map_file.h"
#include "support/run_program.h"

namespace {

using kestrive::AssembledProgram;
using kestrive::MapEntry;
using kestrive::sim::parse_listing_map;
using kestrive::sim::read_listing_map;
using namespace kestrive::testing;

// Turns entries into name and value pairs, which have the == and the printing that the tests'
// EXPECT_EQ needs. The order of the entries is kept, so a comparison also checks their order.
std::vector<std::pair<std::string, std::uint16_t>> pairs(const std::vector<MapEntry>& map) {
    std::vector<std::pair<std::string, std::uint16_t>> out;
    for (const MapEntry& e : map) out.emplace_back(e.name, e.value);
    return out;
}

// Every symbol comes back in the order of the assembler's own map: an odd
// count (a last line with one entry), a name of 16 characters, EQU names
// and labels alike.
TEST(ListingMap, ReadsBackWhatTheAssemblerListed) {
    TempDir dir;
    write_file(dir.path() / "prog.asm",
               "        ORG     $8000\n"
               "ABCDEFGHIJKLMNOP EQU $1234\n"
               "MAIN:   LIA     5\n"
               "LOOP:   JRNZM   LOOP\n"
               "        RTN\n"
               "zero    EQU     0\n"
               "TOP     EQU     $FFFF\n");
    // Held in a variable because argv keeps a pointer into it until kestrive_main has returned.
    const std::string source = (dir.path() / "prog.asm").string();
    const char* const argv[] = {"kestrive", source.c_str(), nullptr};
    std::ostringstream console;
    AssembledProgram assembled;
    // Assembles for real, which also writes prog.lst beside the source. assembled receives the map
    // from memory, to be compared with the one read back from that file.
    ASSERT_EQ(kestrive::kestrive_main(2, argv, console, console, &assembled), 0) << console.str();
    // Checked before the comparison, since two empty maps would be equal too.
    ASSERT_EQ(assembled.map.size(), 5u);

    std::vector<MapEntry> map;
    std::string error;
    ASSERT_TRUE(read_listing_map((dir.path() / "prog.lst").string(), map, error)) << error;
    // Two checks: against the assembler's own map, then against fixed values, so that an error
    // shared by both sides still shows. LOOP is 8002 because LIA 5 fills 8000 and 8001. The order
    // is that of the source, neither by name nor by value.
    EXPECT_EQ(pairs(map), pairs(assembled.map));
    EXPECT_EQ(pairs(map), (std::vector<std::pair<std::string, std::uint16_t>>{
                              {"ABCDEFGHIJKLMNOP", 0x1234}, {"MAIN", 0x8000}, {"LOOP", 0x8002}, {"zero", 0},
                              {"TOP", 0xFFFF}}));
}

const std::string MAP_HEAD =
    "KESTRIVE Rev 0.05 - ASSEMBLY LIST OF [p.asm]\n"
    "00001:8000                                ORG     $8000\n"
    "\n"
    "ASSEMBLY COMPLETE, NO ERRORS FOUND\n"
    "\n"
    "KESTRIVE Rev 0.05 - MAP LIST OF [p.asm]\n"
    " LABEL           : ADDRESS(hex)    LABEL           : ADDRESS(hex)\n"
    "------------------------------------------------------------------\n";
// One line with two entries, the form in which a listing sets out its map.
const std::string ENTRIES = " GO              :   8000h         BUF             :   8010h\n";
// The blank line in front ends the entries. The START ADDRESS line after it is what tells a whole
// map from one cut short.
const std::string TAIL = "\n START ADDRESS   = 8000h\n END ADDRESS     = 8017h\n EXECUTE ADDRESS = 8000h\n";

// Puts a CR before each LF. The text must have bare LF ends: one that already has CR LF would come
// out with two CRs.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(ListingMap, LineEndsAndListingsWithoutSymbols) {
    // The same listing with LF and with CR LF has to give the same two names, with no CR left in a
    // name or a value.
    for (const std::string& text : {MAP_HEAD + ENTRIES + TAIL, crlf(MAP_HEAD + ENTRIES + TAIL)}) {
        std::vector<MapEntry> map;
        std::string error;
        ASSERT_TRUE(parse_listing_map(text, "p.lst", map, error)) << error;
        EXPECT_EQ(pairs(map), (std::vector<std::pair<std::string, std::uint16_t>>{{"GO", 0x8000}, {"BUF", 0x8010}}));
    }
    // A complete assembly without symbols lists no map: no names.
    std::vector<MapEntry> map;
    std::string error;
    // The literal already carries its CR LF ends, so crlf is applied to TAIL alone. A missing map
    // title is accepted here because the START ADDRESS line follows the completion line directly.
    EXPECT_TRUE(parse_listing_map("00001:8000   ORG $8000\r\n\r\nASSEMBLY COMPLETE, NO ERRORS FOUND\r\n" + crlf(TAIL),
                                  "p.lst", map, error))
        << error;
    EXPECT_TRUE(map.empty());
}

TEST(ListingMap, RefusesListingsWithoutAWholeMap) {
    const std::string head_lines = MAP_HEAD;
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "p.lst: no map: not a listing of a complete assembly by kestrive"},
        {"KESTRIVE Rev 0.05 - ASSEMBLY LIST OF [p.asm]\r\n00001:8000  0000  4   LIA FOO\r\n"
         "LINE:1 ERROR CODE:015 Undefined LABEL\r\n",
         "p.lst:3: the listing is of a failed assembly (LINE:1 ERROR CODE:015 Undefined LABEL), which has no map"},
        // Cut short: after the title, after the rule, after the entries.
        {MAP_HEAD.substr(0, MAP_HEAD.find(" LABEL")),
         "p.lst: the listing is cut short: it ends before its START ADDRESS line"},
        {MAP_HEAD, "p.lst: the listing is cut short: it ends before its START ADDRESS line"},
        {MAP_HEAD + ENTRIES, "p.lst: the listing is cut short: it ends before its START ADDRESS line"},
        // Cut inside an entry: the line is no line of entries.
        {MAP_HEAD + " GO              :   80", "p.lst:9: not a line of map entries (NAME : XXXXh)"},
        {MAP_HEAD + " GO              :   8000h  BUF\n" + TAIL, "p.lst:9: not a line of map entries (NAME : XXXXh)"},
        {MAP_HEAD + " 9GO             :   8000h\n" + TAIL, "p.lst:9: not a line of map entries (NAME : XXXXh)"},
        {MAP_HEAD + " GO              :   800Gh\n" + TAIL, "p.lst:9: not a line of map entries (NAME : XXXXh)"},
        {MAP_HEAD + " GO              :   8000\n" + TAIL, "p.lst:9: not a line of map entries (NAME : XXXXh)"},
        {MAP_HEAD + ENTRIES + "\n something else\n", "p.lst:11: expected the START ADDRESS line after the map"},
        {"ASSEMBLY COMPLETE, NO ERRORS FOUND\n\nMAP\n", "p.lst:3: expected the map's title line \"... - MAP LIST OF [SOURCE]\""},
    };
    for (const Case& c : cases) {
        std::vector<MapEntry> map;
        std::string error;
        EXPECT_FALSE(parse_listing_map(c.text, "p.lst", map, error)) << c.text;
        // Compared whole, so that a listing refused for another reason than the intended one fails
        // the test.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
