// The machine models: which byte and bit each dot of the LCD shows, which
// bits light which symbols, when the display is on, how --model names are
// found, and the access the CPU has to each part of a model's memory. The
// expected addresses are written out character by character, not computed
// the way the code computes them, so that a wrong run start, a wrong
// direction or a run out of order shows as the character it moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/grid.h"
#include "cpu/memory.h"
#include "models/model.h"

namespace {

using kestrive::Grid;
using kestrive::cpu::Access;
using kestrive::cpu::FlatMemory;
using namespace kestrive::models;

using Dot = std::pair<int, int>;  // x, y

// Rows are scanned from the top and each row from the left, and the result keeps that order. Tests
// compare it with ==, so an expected list must be ordered the same way; the dots of one column,
// for example, run from the top down.
std::vector<Dot> dark_dots(const Grid& grid) {
    std::vector<Dot> dots;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (grid.dark(x, y)) dots.emplace_back(x, y);
        }
    }
    return dots;
}

// An unknown name throws instead of handing back a null pointer, so a misspelt name in one of the
// tables below ends its test with the name in the message rather than a crash.
const Model& model_named(std::string_view name) {
    const Model* model = find_model(name);
    if (model == nullptr) throw std::runtime_error("no model " + std::string(name));
    return *model;
}

// A zeroed memory in which one byte at a time is set and the LCD read.
class OneByte {
public:
    // The port C default has bit 0 set, which the 140x models need before they show anything, so
    // tests that are only about dots can leave it out.
    Grid grid(const Model& model, std::uint16_t address, std::uint8_t value, std::uint8_t port_c = 0x01) {
        memory_.write(address, value);
        Grid grid = display_grid(model, memory_.bytes(), port_c);
        // The byte goes back to zero before the grid is returned. One object serves a whole loop
        // over characters and models, and a byte left set would add its dots to each later grid.
        memory_.write(address, 0);
        return grid;
    }
    // Works like grid(): set the byte, read, clear it again. Port C is fixed at 0x01, so the
    // result depends on the byte alone.
    std::vector<std::string_view> symbols(const Model& model, std::uint16_t address, std::uint8_t value) {
        memory_.write(address, value);
        std::vector<std::string_view> names = lit_symbols(model, memory_.bytes(), 0x01);
        memory_.write(address, 0);
        return names;
    }

private:
    // Between calls all bytes are zero; both methods rely on this and restore it.
    FlatMemory memory_;
};

// ---------------------------------------------------------------------------
// Grid sizes

struct SizeCase {
    const char* model;
    int width;
    int height;
};

// One row for each model, the dot-matrix 1350 included. The size test compares the number of rows
// with all_models(), so adding a model means adding a row here.
const SizeCase SIZES[] = {
    {"1245", 95, 7},   {"1250", 143, 7},  {"1251", 143, 7}, {"1255", 143, 7},   {"1260", 143, 15},
    {"1261", 143, 15}, {"1262", 143, 15}, {"1350", 150, 32}, {"1401", 95, 7},   {"1402", 95, 7},
    {"1403", 143, 7},  {"1403H", 143, 7}, {"1421", 95, 7},
};

TEST(ModelsGrid, EveryModelHasItsSizeAndAZeroedMemoryShowsNothing) {
    ASSERT_EQ(all_models().size(), std::size(SIZES));
    FlatMemory memory;
    for (const SizeCase& c : SIZES) {
        SCOPED_TRACE(c.model);
        const Model& model = model_named(c.model);
        const Grid blank = blank_grid(model);
        EXPECT_EQ(blank.width, c.width);
        EXPECT_EQ(blank.height, c.height);
        EXPECT_TRUE(dark_dots(blank).empty());
        const Grid shown = display_grid(model, memory.bytes(), 0x01);
        EXPECT_EQ(shown, blank);
        // The four probes lie one step outside each edge. Valid coordinates run from 0 to width -
        // 1 and height - 1, so the width and the height themselves must already give no source.
        EXPECT_FALSE(dot_source(model, -1, 0).has_value());
        EXPECT_FALSE(dot_source(model, 0, -1).has_value());
        EXPECT_FALSE(dot_source(model, c.width, 0).has_value());
        EXPECT_FALSE(dot_source(model, 0, c.height).has_value());
    }
}

// ---------------------------------------------------------------------------
// Character displays

// The addresses of a character's leftmost and rightmost column; the three
// between lie one step apart from the first towards the last.
struct Cell {
    // May be the larger of the two addresses: where the display RAM runs backwards, the left
    // column has the higher address. The order of the pair is what tells column_address() the
    // direction.
    std::uint16_t first;
    std::uint16_t last;
};

// Characters 0-11: rising from F800. The 1250's 12-23 fall from F87B to
// F840; the 1245 keeps the first four of them.
const std::vector<Cell> CELLS_1250 = {
    {0xF800, 0xF804}, {0xF805, 0xF809}, {0xF80A, 0xF80E}, {0xF80F, 0xF813}, {0xF814, 0xF818}, {0xF819, 0xF81D},
    {0xF81E, 0xF822}, {0xF823, 0xF827}, {0xF828, 0xF82C}, {0xF82D, 0xF831}, {0xF832, 0xF836}, {0xF837, 0xF83B},
    {0xF87B, 0xF877}, {0xF876, 0xF872}, {0xF871, 0xF86D}, {0xF86C, 0xF868}, {0xF867, 0xF863}, {0xF862, 0xF85E},
    {0xF85D, 0xF859}, {0xF858, 0xF854}, {0xF853, 0xF84F}, {0xF84E, 0xF84A}, {0xF849, 0xF845}, {0xF844, 0xF840},
};
const std::vector<Cell> CELLS_1245 = {
    {0xF800, 0xF804}, {0xF805, 0xF809}, {0xF80A, 0xF80E}, {0xF80F, 0xF813}, {0xF814, 0xF818}, {0xF819, 0xF81D},
    {0xF81E, 0xF822}, {0xF823, 0xF827}, {0xF828, 0xF82C}, {0xF82D, 0xF831}, {0xF832, 0xF836}, {0xF837, 0xF83B},
    {0xF87B, 0xF877}, {0xF876, 0xF872}, {0xF871, 0xF86D}, {0xF86C, 0xF868},
};
// Line 0, then line 1; each line rises through 2000 (or 2040) and then 2800
// (or 2840).
const std::vector<Cell> CELLS_1260 = {
    {0x2000, 0x2004}, {0x2005, 0x2009}, {0x200A, 0x200E}, {0x200F, 0x2013}, {0x2014, 0x2018}, {0x2019, 0x201D},
    {0x201E, 0x2022}, {0x2023, 0x2027}, {0x2028, 0x202C}, {0x202D, 0x2031}, {0x2032, 0x2036}, {0x2037, 0x203B},
    {0x2800, 0x2804}, {0x2805, 0x2809}, {0x280A, 0x280E}, {0x280F, 0x2813}, {0x2814, 0x2818}, {0x2819, 0x281D},
    {0x281E, 0x2822}, {0x2823, 0x2827}, {0x2828, 0x282C}, {0x282D, 0x2831}, {0x2832, 0x2836}, {0x2837, 0x283B},
    {0x2040, 0x2044}, {0x2045, 0x2049}, {0x204A, 0x204E}, {0x204F, 0x2053}, {0x2054, 0x2058}, {0x2059, 0x205D},
    {0x205E, 0x2062}, {0x2063, 0x2067}, {0x2068, 0x206C}, {0x206D, 0x2071}, {0x2072, 0x2076}, {0x2077, 0x207B},
    {0x2840, 0x2844}, {0x2845, 0x2849}, {0x284A, 0x284E}, {0x284F, 0x2853}, {0x2854, 0x2858}, {0x2859, 0x285D},
    {0x285E, 0x2862}, {0x2863, 0x2867}, {0x2868, 0x286C}, {0x286D, 0x2871}, {0x2872, 0x2876}, {0x2877, 0x287B},
};
// Characters 0-7 rise from 6000 to 6027, while 8-15 fall from 6067 to 6040. The right half
// therefore begins at its highest address, and the bytes 6028-603F between the halves belong to no
// character.
const std::vector<Cell> CELLS_1401 = {
    {0x6000, 0x6004}, {0x6005, 0x6009}, {0x600A, 0x600E}, {0x600F, 0x6013},
    {0x6014, 0x6018}, {0x6019, 0x601D}, {0x601E, 0x6022}, {0x6023, 0x6027},
    {0x6067, 0x6063}, {0x6062, 0x605E}, {0x605D, 0x6059}, {0x6058, 0x6054},
    {0x6053, 0x604F}, {0x604E, 0x604A}, {0x6049, 0x6045}, {0x6044, 0x6040},
};
// Six rising from 3000, three from 302D, three from 301E; three falling
// from 306C, three from 307B, six from 305D.
const std::vector<Cell> CELLS_1403 = {
    {0x3000, 0x3004}, {0x3005, 0x3009}, {0x300A, 0x300E}, {0x300F, 0x3013}, {0x3014, 0x3018}, {0x3019, 0x301D},
    {0x302D, 0x3031}, {0x3032, 0x3036}, {0x3037, 0x303B}, {0x301E, 0x3022}, {0x3023, 0x3027}, {0x3028, 0x302C},
    {0x306C, 0x3068}, {0x3067, 0x3063}, {0x3062, 0x305E}, {0x307B, 0x3077}, {0x3076, 0x3072}, {0x3071, 0x306D},
    {0x305D, 0x3059}, {0x3058, 0x3054}, {0x3053, 0x304F}, {0x304E, 0x304A}, {0x3049, 0x3045}, {0x3044, 0x3040},
};

// Models with the same wiring point at the same table, so an edit to one table changes what is
// expected of each model that names it.
struct CharacterCase {
    const char* model;
    // Splits the flat cell table into lines: the 48 cells of the 1260 at 24 per line make two
    // lines, and the other tables make one.
    int characters_per_line;
    const std::vector<Cell>* cells;  // line by line, each from the left
};

// The 1350 is absent because its dots are not grouped into character cells; the Models1350Grid
// tests cover it.
const CharacterCase CHARACTER_MODELS[] = {
    {"1245", 16, &CELLS_1245}, {"1250", 24, &CELLS_1250},  {"1251", 24, &CELLS_1250}, {"1255", 24, &CELLS_1250},
    {"1260", 24, &CELLS_1260}, {"1261", 24, &CELLS_1260},  {"1262", 24, &CELLS_1260}, {"1401", 16, &CELLS_1401},
    {"1402", 16, &CELLS_1401}, {"1403", 24, &CELLS_1403}, {"1403H", 24, &CELLS_1403}, {"1421", 16, &CELLS_1401},
};

// Where the top-left dot of character k lies in the grid.
Dot cell_origin(const CharacterCase& c, std::size_t k) {
    const int line = static_cast<int>(k) / c.characters_per_line;
    const int character = static_cast<int>(k) % c.characters_per_line;
    return {6 * character, 8 * line};
}

// The address of column j, 0 to 4, counted from the left on the display. For the falling cell
// {F87B, F877} the step is -1, so column 2 is F879; for {F800, F804} it is F802.
std::uint16_t column_address(const Cell& cell, int j) {
    const int step = cell.last > cell.first ? 1 : -1;
    return static_cast<std::uint16_t>(cell.first + step * j);
}

TEST(ModelsCharacterGrid, FirstAndLastColumnOfEveryCharacterAtTheTopAndBottomRow) {
    OneByte memory;
    for (const CharacterCase& c : CHARACTER_MODELS) {
        const Model& model = model_named(c.model);
        for (std::size_t k = 0; k < c.cells->size(); ++k) {
            const Cell& cell = (*c.cells)[k];
            const auto [x0, y0] = cell_origin(c, k);
            // Both ends of the cell are tried because a run read in the wrong direction would swap
            // columns 0 and 4, which the middle column alone could not reveal.
            const std::pair<int, std::uint16_t> columns[] = {{0, cell.first}, {4, cell.last}};
            for (const auto& [j, address] : columns) {
                SCOPED_TRACE(std::string(c.model) + " character " + std::to_string(k) + " column " +
                             std::to_string(j));
                // Comparing with a list of one dot checks two things at once: the expected dot is
                // dark, and no other dot in the whole grid is.
                EXPECT_EQ(dark_dots(memory.grid(model, address, 0x01)), (std::vector<Dot>{{x0 + j, y0}}));
                EXPECT_EQ(dark_dots(memory.grid(model, address, 0x40)), (std::vector<Dot>{{x0 + j, y0 + 6}}));
                EXPECT_TRUE(dark_dots(memory.grid(model, address, 0x80)).empty());
                // The same relation from the other side. display_grid() goes from bytes to dots
                // and dot_source() from a dot to its byte and bit, and the two must agree.
                EXPECT_EQ(dot_source(model, x0 + j, y0), (DotSource{address, 0}));
                EXPECT_EQ(dot_source(model, x0 + j, y0 + 6), (DotSource{address, 6}));
            }
        }
    }
}

// Bits 0-6 of every column byte fill the column from the top; bit 7 adds
// nothing.
TEST(ModelsCharacterGrid, EveryColumnShowsItsByteTopDown) {
    OneByte memory;
    for (const CharacterCase& c : CHARACTER_MODELS) {
        const Model& model = model_named(c.model);
        for (std::size_t k = 0; k < c.cells->size(); ++k) {
            const auto [x0, y0] = cell_origin(c, k);
            for (int j = 0; j < 5; ++j) {
                SCOPED_TRACE(std::string(c.model) + " character " + std::to_string(k) + " column " +
                             std::to_string(j));
                std::vector<Dot> column;
                // Built from row 0 down to match the order of dark_dots(). FF sets eight bits but
                // only seven dots are expected.
                for (int row = 0; row < 7; ++row) column.emplace_back(x0 + j, y0 + row);
                EXPECT_EQ(dark_dots(memory.grid(model, column_address((*c.cells)[k], j), 0xFF)), column);
            }
        }
    }
}

// A byte of the display RAM or of the other plain ranges (the 1401's mirror,
// the 1403's latches) that is no character column lights no dot: symbol
// bytes, the bytes between the runs, the rest of the RAM.
TEST(ModelsCharacterGrid, NoOtherByteLightsADot) {
    OneByte memory;
    for (const CharacterCase& c : CHARACTER_MODELS) {
        SCOPED_TRACE(c.model);
        const Model& model = model_named(c.model);
        // Collects each character column's address so that the scan below can skip it; whatever is
        // left in the ranges must stay dark.
        std::set<unsigned> columns;
        for (const Cell& cell : *c.cells) {
            for (int j = 0; j < 5; ++j) columns.insert(column_address(cell, j));
        }
        // A set drops duplicates, so the sizes match only if the addresses all differ: 24
        // characters must leave 120 entries.
        ASSERT_EQ(columns.size(), 5 * c.cells->size());  // no column shown twice
        int others = 0;
        for (const auto ranges : {model.display_ram, model.other}) {
            for (const AddressRange& range : ranges) {
                // The counter is wider than 16 bits on purpose. For a range ending at FFFF, a
                // 16-bit counter would wrap to 0 and the loop would not end.
                for (unsigned a = range.first; a <= range.last; ++a) {
                    if (columns.count(a) != 0) continue;
                    ++others;
                    const Grid grid = memory.grid(model, static_cast<std::uint16_t>(a), 0xFF);
                    EXPECT_TRUE(dark_dots(grid).empty()) << std::hex << a;
                }
            }
        }
        // Guards against an empty check: if the ranges held nothing but character columns, the
        // loop would pass without having tested a byte.
        EXPECT_GT(others, 0);
    }
}

// With every byte FF, exactly the dots outside the gap columns and gap rows
// are dark.
TEST(ModelsCharacterGrid, GapColumnsAndRowsAreNeverDark) {
    FlatMemory memory;
    for (std::uint8_t& byte : memory.bytes()) byte = 0xFF;
    for (const CharacterCase& c : CHARACTER_MODELS) {
        SCOPED_TRACE(c.model);
        const Model& model = model_named(c.model);
        const Grid grid = display_grid(model, memory.bytes(), 0x01);
        int dark = 0;
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < grid.width; ++x) {
                // Column 5 of each group of six and row 7 of each group of eight are gaps. On a
                // one-line display y stops at 6, so only the column rule applies there.
                const bool gap = x % 6 == 5 || y % 8 == 7;
                EXPECT_EQ(grid.dark(x, y), !gap) << x << "," << y;
                EXPECT_EQ(dot_source(model, x, y).has_value(), !gap) << x << "," << y;
                if (grid.dark(x, y)) ++dark;
            }
        }
        // Each character has 5 * 7 = 35 dots, so 24 characters come to 840.
        EXPECT_EQ(dark, 35 * static_cast<int>(c.cells->size()));
    }
}

// ---------------------------------------------------------------------------
// The 1350's dots

struct DotCase {
    int x;
    int y;
    std::uint16_t address;
    // The row within the band, with bit 0 at the top; in the table below it equals y % 8.
    std::uint8_t bit;
};

// Blocks of 30 columns 200 apart; bands of 8 rows at 000, 040, 01E, 05E.
const DotCase EDGES_1350[] = {
    {0, 0, 0x7000, 0},   {29, 0, 0x701D, 0},  {30, 0, 0x7200, 0},  {149, 0, 0x781D, 0},
    {0, 7, 0x7000, 7},   {29, 7, 0x701D, 7},  {30, 7, 0x7200, 7},  {149, 7, 0x781D, 7},
    {0, 8, 0x7040, 0},   {29, 8, 0x705D, 0},  {30, 8, 0x7240, 0},  {149, 8, 0x785D, 0},
    {0, 15, 0x7040, 7},  {29, 15, 0x705D, 7}, {30, 15, 0x7240, 7}, {149, 15, 0x785D, 7},
    {0, 16, 0x701E, 0},  {29, 16, 0x703B, 0}, {30, 16, 0x721E, 0}, {149, 16, 0x783B, 0},
    {0, 23, 0x701E, 7},  {29, 23, 0x703B, 7}, {30, 23, 0x721E, 7}, {149, 23, 0x783B, 7},
    {0, 24, 0x705E, 0},  {29, 24, 0x707B, 0}, {30, 24, 0x725E, 0}, {149, 24, 0x787B, 0},
    {0, 31, 0x705E, 7},  {29, 31, 0x707B, 7}, {30, 31, 0x725E, 7}, {149, 31, 0x787B, 7},
};

// One edge traced through: x = 149 is column 29 of block 4 and y = 31 is row 7 of band 3, so the
// address is 7000 + 4 * 200 + 05E + 01D = 787B, bit 7.
TEST(Models1350Grid, DotsAtTheBandAndBlockEdges) {
    const Model& model = model_named("1350");
    OneByte memory;
    for (const DotCase& c : EDGES_1350) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const Grid grid = memory.grid(model, c.address, static_cast<std::uint8_t>(1U << c.bit));
        EXPECT_EQ(dark_dots(grid), (std::vector<Dot>{{c.x, c.y}}));
        EXPECT_EQ(dot_source(model, c.x, c.y), (DotSource{c.address, c.bit}));
    }
}

// Block 2, band 3, column 7 of the block: x = 67, rows 24-31.
TEST(Models1350Grid, AllEightBitsOfAByteFromTheTop) {
    const Model& model = model_named("1350");
    OneByte memory;
    // Base, band 3, two blocks of 200 and column 7 add up to 7465. The terms are kept apart to
    // show how the address is composed.
    const std::uint16_t address = 0x7000 + 0x05E + 0x400 + 7;
    std::vector<Dot> column;
    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(dark_dots(memory.grid(model, address, static_cast<std::uint8_t>(1U << bit))),
                  (std::vector<Dot>{{67, 24 + bit}}));
        // The expected column grows along with the single-bit checks and is then compared with FF
        // as a whole. All eight bits show here, unlike on the character displays, where bit 7 is
        // dropped.
        column.emplace_back(67, 24 + bit);
    }
    EXPECT_EQ(dark_dots(memory.grid(model, address, 0xFF)), column);
}

// Each dot is shown by one byte of 7000-7EFF, and the bytes around the bands
// (703C-703F, 707C-71FF, the symbol byte 783C, the blocks past 149) by none.
TEST(Models1350Grid, EveryDotHasOneByteAndTheOtherBytesNone) {
    const Model& model = model_named("1350");
    OneByte memory;
    // Counts, for each dot, how many bytes light it. Dots are stored row by row, so dot (x, y) is
    // entry y * 150 + x.
    std::vector<int> lit_by(150 * 32, 0);
    for (unsigned a = 0x7000; a <= 0x7EFF; ++a) {
        const std::vector<Dot> dots = dark_dots(memory.grid(model, static_cast<std::uint16_t>(a), 0xFF));
        const unsigned block = (a - 0x7000) / 0x200;
        const unsigned offset = (a - 0x7000) % 0x200;
        // A block shows offsets 00-3B and 40-7B, which is 120 bytes. Five blocks make 600 bytes of
        // eight dots, exactly the 4800 dots of the grid. For example, 7465 is block 2, offset 65
        // and shows; 783C is block 4, offset 3C and does not.
        const bool shown = block < 5 && offset != 0x3C && offset != 0x3D && offset != 0x3E && offset != 0x3F &&
                           offset < 0x7C;
        EXPECT_EQ(dots.size(), shown ? 8U : 0U) << std::hex << a;
        for (const auto& [x, y] : dots) ++lit_by[static_cast<std::size_t>(y * 150 + x)];
    }
    // Zero would mean a dot that no byte can light, and two a dot shared by two bytes. The message
    // turns the index back into x and y.
    for (std::size_t i = 0; i < lit_by.size(); ++i) EXPECT_EQ(lit_by[i], 1) << i % 150 << "," << i / 150;
}

// ---------------------------------------------------------------------------
// Symbols

struct ExpectedSymbol {
    std::uint16_t address;
    int bit;
    std::string_view name;
};

// The order of rows matters in each of these tables: AllLitInTableOrder expects lit_symbols() to
// return the names in this sequence, which goes by address and then by bit.
const std::vector<ExpectedSymbol> SYMBOLS_1250 = {
    {0xF83C, 0, "DEF"}, {0xF83C, 1, "PRINT"}, {0xF83C, 2, "G"},   {0xF83C, 3, "DE"},
    {0xF83D, 0, "BUSY"}, {0xF83D, 1, "SHIFT"}, {0xF83D, 2, "RAD"}, {0xF83D, 3, "E"},
    {0xF83E, 0, "PRO"}, {0xF83E, 1, "RUN"},   {0xF83E, 2, "RESERVE"},
};
// Lacks the BUSY, E and RESERVE of the 1250. Since the bytes F83D and F83E are still tested bit by
// bit, the 1245 must show nothing for those three bits.
const std::vector<ExpectedSymbol> SYMBOLS_1245 = {
    {0xF83C, 0, "DEF"},   {0xF83C, 1, "PRINT"}, {0xF83C, 2, "G"},   {0xF83C, 3, "DE"},
    {0xF83D, 1, "SHIFT"}, {0xF83D, 2, "RAD"},   {0xF83E, 0, "PRO"}, {0xF83E, 1, "RUN"},
};
const std::vector<ExpectedSymbol> SYMBOLS_1260 = {
    {0x203D, 0, "BUSY"},  {0x203D, 1, "PRINT"}, {0x203D, 3, "JAP"}, {0x203D, 4, "SMALL"}, {0x203D, 5, "SHIFT"},
    {0x203D, 6, "DEF"},   {0x207C, 0, "DEG"},   {0x207C, 1, "RAD"}, {0x207C, 2, "GRAD"},  {0x207C, 5, "ERROR"},
};
// The only symbol byte of the 1350 lies at offset 3C of block 4, in the hole between two bands of
// dots, so it lights symbols without lighting a dot. Its bit 3 has no symbol.
const std::vector<ExpectedSymbol> SYMBOLS_1350 = {
    {0x783C, 0, "SHIFT"}, {0x783C, 1, "DEF"}, {0x783C, 2, "PRINT"}, {0x783C, 4, "RUN"},
    {0x783C, 5, "PRO"},   {0x783C, 6, "JAP"}, {0x783C, 7, "SML"},
};
const std::vector<ExpectedSymbol> SYMBOLS_1401 = {
    {0x603C, 3, "STAT"}, {0x603D, 0, "BUSY"}, {0x603D, 1, "DEF"}, {0x603D, 2, "SHIFT"}, {0x603D, 3, "HYP"},
    {0x603D, 4, "PRO"},  {0x603D, 5, "RUN"},  {0x603D, 6, "CAL"}, {0x607C, 0, "E"},     {0x607C, 1, "M"},
    {0x607C, 2, "()"},   {0x607C, 3, "RAD"},  {0x607C, 4, "G"},   {0x607C, 5, "DE"},    {0x607C, 6, "PRINT"},
};
// Uses the same addresses and bits as the 1401 with mostly different names, so the 1421 can share
// the 1401's cells but not its symbols.
const std::vector<ExpectedSymbol> SYMBOLS_1421 = {
    {0x603C, 3, "RUN"}, {0x603D, 0, "BUSY"}, {0x603D, 1, "DEF"}, {0x603D, 2, "SHIFT"}, {0x603D, 3, "BGN"},
    {0x603D, 4, "STAT"}, {0x603D, 5, "FIN"}, {0x603D, 6, "PRINT"}, {0x607C, 0, "E"},    {0x607C, 1, "M"},
    {0x607C, 2, "BAL"}, {0x607C, 3, "INT"},  {0x607C, 4, "PRN"}, {0x607C, 5, "SUM"},   {0x607C, 6, "PRO"},
};
// Three bytes with a symbol on each of bits 0-6, 21 in all; bit 7 has none.
const std::vector<ExpectedSymbol> SYMBOLS_1403 = {
    {0x303C, 0, "KANA"}, {0x303C, 1, "SMALL"}, {0x303C, 2, "SML"}, {0x303C, 3, "STAT"}, {0x303C, 4, "MATRIX"},
    {0x303C, 5, "BAR5"}, {0x303C, 6, "BAR6"},  {0x303D, 0, "BUSY"}, {0x303D, 1, "DEF"}, {0x303D, 2, "SHIFT"},
    {0x303D, 3, "HYP"},  {0x303D, 4, "PRO"},   {0x303D, 5, "RUN"},  {0x303D, 6, "CAL"}, {0x307C, 0, "E"},
    {0x307C, 1, "M"},    {0x307C, 2, "()"},    {0x307C, 3, "RAD"},  {0x307C, 4, "G"},   {0x307C, 5, "DE"},
    {0x307C, 6, "PRINT"},
};

struct SymbolCase {
    const char* model;
    const std::vector<ExpectedSymbol>* symbols;
};

const SymbolCase SYMBOL_MODELS[] = {
    {"1245", &SYMBOLS_1245}, {"1250", &SYMBOLS_1250}, {"1251", &SYMBOLS_1250},  {"1255", &SYMBOLS_1250},
    {"1260", &SYMBOLS_1260}, {"1261", &SYMBOLS_1260}, {"1262", &SYMBOLS_1260},  {"1350", &SYMBOLS_1350},
    {"1401", &SYMBOLS_1401}, {"1402", &SYMBOLS_1401}, {"1403", &SYMBOLS_1403}, {"1403H", &SYMBOLS_1403},
    {"1421", &SYMBOLS_1421},
};

// Every bit of every symbol byte, alone: its symbol or, where the byte has
// none at that bit, nothing. The bytes next to the symbol bytes light none.
TEST(ModelsSymbols, EachBitLightsExactlyItsSymbol) {
    ASSERT_EQ(all_models().size(), std::size(SYMBOL_MODELS));
    OneByte memory;
    for (const SymbolCase& c : SYMBOL_MODELS) {
        const Model& model = model_named(c.model);
        std::set<unsigned> bytes;
        // Several symbols share one byte, and the set reduces them to the distinct addresses, so
        // each byte goes through its eight bits once.
        for (const ExpectedSymbol& symbol : *c.symbols) bytes.insert(symbol.address);
        for (const unsigned address : bytes) {
            for (int bit = 0; bit < 8; ++bit) {
                SCOPED_TRACE(std::string(c.model) + " " + std::to_string(address) + " bit " + std::to_string(bit));
                std::vector<std::string_view> expected;
                for (const ExpectedSymbol& symbol : *c.symbols) {
                    // Where no row matches, the expected list stays empty, so an unused bit is
                    // checked to light nothing.
                    if (symbol.address == address && symbol.bit == bit) expected.push_back(symbol.name);
                }
                EXPECT_EQ(memory.symbols(model, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(1U << bit)),
                          expected);
            }
            for (const unsigned neighbour : {address - 1, address + 1}) {
                // Symbol bytes can be adjacent, such as 603C and 603D. A neighbour that is a
                // symbol byte itself is skipped, which leaves 603B and 603E to be tested for that
                // pair.
                if (bytes.count(neighbour) != 0) continue;
                EXPECT_TRUE(memory.symbols(model, static_cast<std::uint16_t>(neighbour), 0xFF).empty())
                    << c.model << " " << std::hex << neighbour;
            }
        }
    }
}

// All symbol bytes FF: every symbol, in the model's order.
TEST(ModelsSymbols, AllLitInTableOrder) {
    for (const SymbolCase& c : SYMBOL_MODELS) {
        SCOPED_TRACE(c.model);
        const Model& model = model_named(c.model);
        // Created afresh for each model, so bytes set for the previous one cannot light symbols
        // here.
        FlatMemory memory;
        std::vector<std::string_view> expected;
        for (const ExpectedSymbol& symbol : *c.symbols) {
            memory.write(symbol.address, 0xFF);
            expected.push_back(symbol.name);
        }
        EXPECT_EQ(lit_symbols(model, memory.bytes(), 0x01), expected);
    }
}

// ---------------------------------------------------------------------------
// Display on

struct PortCase {
    std::uint8_t port_c;
    bool on;
};

// 00 and 01 differ in bit 0 only. FE and FF repeat the pair with the other seven bits set, which
// shows that those bits neither turn the display on nor keep it off.
const PortCase PORTS[] = {{0x00, false}, {0x01, true}, {0xFE, false}, {0xFF, true}};

// A memory of all FF: every dot of the grid dark, every symbol lit.
FlatMemory all_set() {
    FlatMemory memory;
    for (std::uint8_t& byte : memory.bytes()) byte = 0xFF;
    return memory;
}

// Runs the five models whose display depends on the port through each port value. display_is_on(),
// the grid and the symbols must all give the same answer.
TEST(ModelsDisplayOn, The140xShowOnlyWhilePortCBit0IsSet) {
    const FlatMemory memory = all_set();
    for (const char* name : {"1401", "1402", "1421", "1403", "1403H"}) {
        const Model& model = model_named(name);
        for (const PortCase& c : PORTS) {
            SCOPED_TRACE(std::string(name) + " port C " + std::to_string(c.port_c));
            EXPECT_EQ(display_is_on(model, c.port_c), c.on);
            const Grid grid = display_grid(model, memory.bytes(), c.port_c);
            const Grid blank = blank_grid(model);
            // A display that is off still has its full size; only its dots and symbols disappear.
            EXPECT_EQ(grid.width, blank.width);
            EXPECT_EQ(grid.height, blank.height);
            // The 1401, 1402 and 1421 must count as 16 characters, or 560 dots when on, and the
            // 1403 and 1403H as 24, or 840 dots.
            const std::size_t cells = model.layout == DisplayLayout::PC1401 ? 16 : 24;
            EXPECT_EQ(dark_dots(grid).size(), c.on ? 35 * cells : 0U);
            EXPECT_EQ(lit_symbols(model, memory.bytes(), c.port_c).size(), c.on ? model.symbols.size() : 0U);
        }
    }
}

TEST(ModelsDisplayOn, OtherModelsIgnorePortC) {
    const FlatMemory memory = all_set();
    // The number of dots with all memory set: characters times 35, or the full 150 * 32 for the
    // 1350, which has no gaps.
    const std::pair<const char*, std::size_t> others[] = {
        {"1245", 16 * 35}, {"1250", 24 * 35},     {"1251", 24 * 35},     {"1255", 24 * 35},
        {"1260", 48 * 35}, {"1261", 48 * 35},     {"1262", 48 * 35},     {"1350", 150 * 32},
    };
    for (const auto& [name, dots] : others) {
        const Model& model = model_named(name);
        for (const PortCase& c : PORTS) {
            SCOPED_TRACE(std::string(name) + " port C " + std::to_string(c.port_c));
            // True even for 00 and FE, the values that blank the 140x models.
            EXPECT_TRUE(display_is_on(model, c.port_c));
            EXPECT_EQ(dark_dots(display_grid(model, memory.bytes(), c.port_c)).size(), dots);
            EXPECT_EQ(lit_symbols(model, memory.bytes(), c.port_c).size(), model.symbols.size());
        }
    }
}

// ---------------------------------------------------------------------------
// Names

TEST(ModelsLookup, NamesWithAndWithoutPrefixInAnyCase) {
    // The right-hand name is the model's own spelling, so pc-1403h in lower case must still lead
    // to 1403H.
    const std::pair<const char*, const char*> found[] = {
        {"1401", "1401"}, {"PC-1401", "1401"}, {"pc-1403h", "1403H"}, {"1403h", "1403H"}, {"1421", "1421"},
    };
    for (const auto& [text, name] : found) {
        const Model* model = find_model(text);
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        ASSERT_NE(model, nullptr) << text;
        EXPECT_EQ(model->name, name) << text;
    }
    // The prefix is accepted once and needs a name after it, and the rest must match a whole name:
    // a doubled prefix or one extra letter finds nothing.
    for (const char* text : {"1400", "PC-", "", "PC-PC-1401", "1403HH"}) EXPECT_EQ(find_model(text), nullptr) << text;
}

// ---------------------------------------------------------------------------
// Memory maps

struct AccessCase {
    const char* model;
    std::uint16_t address;
    Access access;
};

// Short names that keep the rows of the table below narrow enough to read several to a line.
constexpr Access MEM = Access::MEMORY;
constexpr Access ROM = Access::ROM;
constexpr Access NONE = Access::UNMAPPED;

// Many rows come in pairs on either side of a border, such as B7FF unmapped and B800 memory, then
// C7FF memory and C800 unmapped. A region that starts or ends one byte off therefore fails.
const AccessCase ACCESSES[] = {
    // Internal ROM on every model.
    {"1251", 0x0000, ROM}, {"1350", 0x1FFF, ROM}, {"1403", 0x0100, ROM},
    // 1251: RAM B800-C7FF, system ROM 4000-7FFF, display F800-F8FF, no mirror.
    {"1251", 0xB800, MEM}, {"1251", 0xC7FF, MEM}, {"1251", 0xB7FF, NONE}, {"1251", 0xC800, NONE},
    {"1251", 0x4000, ROM}, {"1251", 0x7FFF, ROM}, {"1251", 0x8000, NONE}, {"1251", 0xD000, NONE},
    {"1251", 0xF800, MEM}, {"1251", 0xF8FF, MEM}, {"1251", 0xF900, NONE}, {"1251", 0x2000, NONE},
    // 1260: both display windows.
    {"1260", 0x5800, MEM}, {"1260", 0x67FF, MEM}, {"1260", 0x57FF, NONE}, {"1260", 0x2000, MEM},
    {"1260", 0x20FF, MEM}, {"1260", 0x2100, NONE}, {"1260", 0x2800, MEM}, {"1260", 0x28FF, MEM},
    {"1260", 0x2900, NONE}, {"1260", 0x8000, ROM}, {"1261", 0x4000, MEM},
    // 1350: the 4 KB machine; the strobe latch lies in the display window.
    {"1350", 0x6000, MEM}, {"1350", 0x6FFF, MEM}, {"1350", 0x7000, MEM}, {"1350", 0x7E00, MEM},
    {"1350", 0x7EFF, MEM}, {"1350", 0x7F00, NONE}, {"1350", 0x8000, ROM}, {"1350", 0x2000, NONE},
    {"1350", 0x4000, NONE}, {"1350", 0x5FFF, NONE},
    // 1401: flat memory through the mirror.
    {"1401", 0x3800, MEM}, {"1401", 0x47FF, MEM}, {"1401", 0x37FF, NONE}, {"1401", 0x2000, NONE},
    {"1401", 0x4800, NONE}, {"1401", 0x5000, NONE}, {"1401", 0x6000, MEM}, {"1401", 0x67FF, MEM},
    {"1401", 0x6800, NONE}, {"1401", 0x7001, MEM}, {"1401", 0x77FF, MEM}, {"1401", 0x7800, NONE},
    {"1401", 0x8000, ROM}, {"1401", 0xFFFF, ROM}, {"1402", 0x2000, MEM},
    // 1403: the latches keep what is written, but not the bank latch.
    {"1403", 0xE000, MEM}, {"1403", 0xFFFF, MEM}, {"1403", 0xDFFF, NONE}, {"1403", 0xA000, NONE},
    {"1403", 0x8000, NONE}, {"1403", 0x3000, MEM}, {"1403", 0x30BF, MEM}, {"1403", 0x30C0, NONE},
    {"1403", 0x3800, MEM}, {"1403", 0x3BFF, MEM}, {"1403", 0x3C00, NONE}, {"1403", 0x3DFF, NONE},
    {"1403", 0x3E00, MEM}, {"1403", 0x3FFF, MEM}, {"1403", 0x4000, ROM}, {"1403", 0x7FFF, ROM},
    {"1403", 0x2000, NONE}, {"1403H", 0x8000, MEM}, {"1403H", 0xA000, MEM}, {"1403H", 0x3C00, NONE},
};

TEST(ModelsMemoryMap, EachRegionHasItsAccess) {
    for (const AccessCase& c : ACCESSES) {
        // The map is built anew for each row, so the rows do not depend on one another or on their
        // order.
        const kestrive::cpu::MemoryMap map = memory_map(model_named(c.model));
        EXPECT_EQ(map.at(c.address), c.access) << c.model << " " << std::hex << c.address;
    }
}

}  // namespace
