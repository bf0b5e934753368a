// INCBIN of bitmaps (and the size limits of raw files), called directly in
// both passes with bitmaps built here: the column-byte conversion, the
// choice of the ink colour, and the refusal of files that do not match the
// layout of a monochrome bitmap. Hostile files must be refused without any
// read or write outside the file's data or the output buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "statements/incbin.h"
#include "support/run_program.h"
#include "support/statement_world.h"

using namespace kestrive;
using kestrive::testing::TempDir;
using kestrive::testing::write_file;

namespace {

using Colour = std::array<std::uint8_t, 3>;  // blue, green, red

constexpr Colour BLACK{0, 0, 0};
constexpr Colour WHITE{255, 255, 255};

// A 1-bit bitmap. The picture is given top row first, '#' for an ink dot;
// ink_value is the pixel value that the palette makes ink, so the stored bits
// are ink_value for '#' and the other value for every other dot (row padding
// included).
struct Bitmap {
    std::uint32_t info_size = 40;  // 40 or 12; the palette follows the header
    std::size_t entry_size = 4;    // bytes per palette entry, 3 or 4
    Colour colour0 = BLACK;        // pixel value 0
    Colour colour1 = WHITE;        // pixel value 1
    int ink_value = 0;
    std::vector<std::string> picture;
};

void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

std::string build(const Bitmap& bm) {
    const std::uint32_t height = static_cast<std::uint32_t>(bm.picture.size());
    const std::uint32_t width = height ? static_cast<std::uint32_t>(bm.picture[0].size()) : 0;
    const std::uint32_t stride = (width + 31) / 32 * 4;
    for (const auto& row : bm.picture)
        if (row.size() != width) ADD_FAILURE() << "picture rows of different lengths";
    const std::uint32_t offset = 14 + bm.info_size + 2 * static_cast<std::uint32_t>(bm.entry_size);
    std::string b(offset, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, offset + stride * height);
    put32(b, 10, offset);
    put32(b, 14, bm.info_size);
    std::size_t palette;
    if (bm.info_size == 12) {
        put16(b, 18, width);
        put16(b, 20, height);
        put16(b, 22, 1);
        put16(b, 24, 1);
        palette = 26;
    } else {
        put32(b, 18, width);
        put32(b, 22, height);
        put16(b, 26, 1);
        put16(b, 28, 1);
        put32(b, 34, stride * height);
        palette = 54;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        b[palette + i] = static_cast<char>(bm.colour0[i]);
        b[palette + bm.entry_size + i] = static_cast<char>(bm.colour1[i]);
    }
    for (std::uint32_t stored = 0; stored < height; ++stored) {
        const std::string& row = bm.picture[height - 1 - stored];  // bottom row first
        std::string bytes(stride, '\0');
        for (std::uint32_t x = 0; x < stride * 8; ++x) {
            bool ink = x < width && row[x] == '#';
            int value = ink ? bm.ink_value : 1 - bm.ink_value;
            if (value) bytes[x / 8] = static_cast<char>(bytes[x / 8] | (0x80 >> (x % 8)));
        }
        b += bytes;
    }
    return b;
}

struct Outcome {
    Status code = 0;
    std::uint16_t length = 0;
    std::vector<std::uint8_t> data;
    std::string console;
};

Outcome include(const std::string& name, Pass pass, std::uint16_t location) {
    const auto world = std::make_unique<kestrive::testing::StatementWorld>();
    world->pass.which = pass;
    world->pass.location_counter = location;
    StatementContext ctx = world->context();
    Outcome out;
    out.code = include_binary(ctx, name);
    out.length = world->output.length;
    out.data = world->output.included_data;
    out.console = world->console.str();
    return out;
}

// 8 x 8: ink at (0,0), (2,2), (7,5), (0,7) and (7,7), as (column, row).
// Column bytes: column 0 rows 0 and 7, column 2 row 2, column 7 rows 5 and 7.
const std::vector<std::string> PICTURE = {
    "#.......", "........", "..#.....", "........",
    "........", ".......#", "........", "#......#",
};
const std::vector<std::uint8_t> PICTURE_BYTES = {0x81, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xA0};

// 8 x 8 with the bottom row all ink: with ink value 0 the first stored byte
// is 00, so a palette entry read one byte too far on gets a dark colour.
const std::vector<std::string> BOTTOM_ROW = {
    "........", ".#......", "........", "........",
    "........", "........", "........", "########",
};
const std::vector<std::uint8_t> BOTTOM_ROW_BYTES = {0x80, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

struct ConversionCase {
    const char* name;
    Bitmap bitmap;
    std::uint16_t location;
    std::vector<std::uint8_t> expected;
};

TEST(IncbinBitmap, ConvertsInBothPasses) {
    const std::vector<ConversionCase> cases = {
        {"black first: value 0 is ink", {40, 4, BLACK, WHITE, 0, PICTURE}, 0x4000, PICTURE_BYTES},
        {"white first: value 1 is ink", {40, 4, WHITE, BLACK, 1, PICTURE}, 0x4000, PICTURE_BYTES},
        {"equal colours: value 1 is ink", {40, 4, {128, 128, 128}, {128, 128, 128}, 1, PICTURE}, 0x4000,
         PICTURE_BYTES},
        // Sums 255 against 270: the second colour is the lighter one.
        {"the colour sum decides", {40, 4, {255, 0, 0}, {90, 90, 90}, 0, PICTURE}, 0x4000, PICTURE_BYTES},
        // Second entry at 58; read from 57 it would be 00 00 00.
        {"40-byte header, 4-byte entries", {40, 4, {50, 0, 0}, {0, 0, 255}, 0, PICTURE}, 0x4000, PICTURE_BYTES},
        // Pixel data at 60, second entry at 57; read from 58 it would be 00 00 00.
        {"40-byte header, 3-byte entries", {40, 3, {50, 0, 0}, {255, 0, 0}, 0, BOTTOM_ROW}, 0x4000,
         BOTTOM_ROW_BYTES},
        // Pixel data at 32, second entry at 29; read from 30 it would be 00 00 00.
        {"12-byte header, 3-byte entries", {12, 3, {50, 0, 0}, {255, 0, 0}, 0, BOTTOM_ROW}, 0x4000,
         BOTTOM_ROW_BYTES},
        // Pixel data at 34, second entry at 30; read from 29 it would be 00 00 00.
        {"12-byte header, 4-byte entries", {12, 4, {50, 0, 0}, {0, 0, 255}, 0, PICTURE}, 0x4000, PICTURE_BYTES},
        // 33 dots take stored rows of 8 bytes; column 32 is bit 7 of byte 4.
        {"width 33",
         {40, 4, BLACK, WHITE, 0,
          {"................................#", "........#........................",
           ".................................", ".................................",
           ".................................", ".................................",
           ".................................", "#................................"}},
         0x4000,
         [] {
             std::vector<std::uint8_t> v(33, 0);
             v[0] = 0x80;
             v[8] = 0x02;
             v[32] = 0x01;
             return v;
         }()},
        // 3 x 5 gives 15 / 8 = 1 byte: only column 0 of the band fits.
        {"output smaller than a band", {40, 4, BLACK, WHITE, 0, {"##.", "...", "...", "...", "#.."}}, 0x4000,
         {0x11}},
        {"output of 0 bytes", {40, 4, BLACK, WHITE, 0, {"#######"}}, 0x4000, {}},
        {"ends exactly at FFFF", {40, 4, BLACK, WHITE, 0, PICTURE}, 0xFFF8, PICTURE_BYTES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir.path() / "pic.bmp").string();
        write_file(path, build(c.bitmap));

        Outcome p1 = include(path, Pass::FIRST, c.location);
        EXPECT_EQ(0, p1.code);
        EXPECT_EQ(c.expected.size(), p1.length);
        EXPECT_EQ("", p1.console);

        Outcome p2 = include(path, Pass::SECOND, c.location);
        EXPECT_EQ(0, p2.code);
        EXPECT_EQ(c.expected.size(), p2.length);
        EXPECT_EQ(c.expected, p2.data);
        EXPECT_EQ("", p2.console);
    }
}

// A valid 8 x 8 bitmap (94 bytes, pixel data at 62) with one change.
struct Mutation {
    const char* name;
    void (*apply)(std::string&);
};

TEST(IncbinBitmap, RefusesFilesThatDoNotMatchTheLayoutInBothPasses) {
    const std::vector<Mutation> mutations = {
        {"signature BA", [](std::string& b) { b[1] = 'A'; }},
        {"info header 124", [](std::string& b) { put32(b, 14, 124); }},
        {"info header 0", [](std::string& b) { put32(b, 14, 0); }},
        {"info header above the pixel offset", [](std::string& b) { put32(b, 10, 39); }},
        {"pixel offset equal to the file size", [](std::string& b) { put32(b, 2, 62); }},
        {"pixel offset above the file size", [](std::string& b) { put32(b, 2, 50); }},
        {"bit count 0", [](std::string& b) { put16(b, 28, 0); }},
        {"bit count 4", [](std::string& b) { put16(b, 28, 4); }},
        {"bit count 8", [](std::string& b) { put16(b, 28, 8); }},
        {"bit count 24", [](std::string& b) { put16(b, 28, 24); }},
        {"file of 61 bytes", [](std::string& b) { b.resize(61); }},
        {"negative height", [](std::string& b) { put32(b, 22, 0xFFFFFFF8u); }},
        {"width above 65535", [](std::string& b) { put32(b, 18, 0x00010008u); }},
        {"height above 65535", [](std::string& b) { put32(b, 22, 0x00010008u); }},
        {"file size above 65535", [](std::string& b) { put32(b, 2, 0x0001005Eu); }},
        {"pixel offset above 65535", [](std::string& b) { put32(b, 10, 0x0001003Eu); }},
        {"info header size above 65535", [](std::string& b) { put32(b, 14, 0x00010028u); }},
        // 31 bytes of pixel data where 8 rows of 4 bytes are needed.
        {"pixel data shorter than the rows", [](std::string& b) { put32(b, 2, 93); }},
        // 65535 x 65535 dots but only 32 bytes of pixel data.
        {"huge width and height",
         [](std::string& b) {
             put32(b, 18, 65535);
             put32(b, 22, 65535);
         }},
    };
    for (const auto& m : mutations) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        const std::string path = (dir.path() / "bad.bmp").string();
        std::string bytes = build({40, 4, BLACK, WHITE, 0, PICTURE});
        ASSERT_EQ(94u, bytes.size());
        m.apply(bytes);
        write_file(path, bytes);
        for (Pass pass : {Pass::FIRST, Pass::SECOND}) {
            Outcome out = include(path, pass, 0x4000);
            EXPECT_EQ(29, out.code) << "pass " << static_cast<int>(pass);
            EXPECT_EQ(0, out.length) << "pass " << static_cast<int>(pass);
            EXPECT_EQ("", out.console) << "pass " << static_cast<int>(pass);
        }
    }
}

TEST(IncbinBitmap, CoreHeaderBitCountIsTaken) {
    TempDir dir;
    const std::string path = (dir.path() / "core.bmp").string();
    std::string bytes = build({12, 3, BLACK, WHITE, 0, PICTURE});
    put16(bytes, 24, 4);
    write_file(path, bytes);
    for (Pass pass : {Pass::FIRST, Pass::SECOND}) {
        Outcome out = include(path, pass, 0x4000);
        EXPECT_EQ(29, out.code) << "pass " << static_cast<int>(pass);
        EXPECT_EQ(0, out.length) << "pass " << static_cast<int>(pass);
    }
}

// Pass 1 reads only the header, so pixel data missing from the file is
// found in pass 2.
TEST(IncbinBitmap, MissingPixelDataIsFoundInPassTwo) {
    const std::vector<Mutation> mutations = {
        {"file cut inside the pixel data", [](std::string& b) { b.resize(62 + 20); }},
        {"pixel data past the end of the file",
         [](std::string& b) {
             put32(b, 10, 1000);
             put32(b, 2, 1032);
         }},
    };
    for (const auto& m : mutations) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        const std::string path = (dir.path() / "cut.bmp").string();
        std::string bytes = build({40, 4, BLACK, WHITE, 0, PICTURE});
        m.apply(bytes);
        write_file(path, bytes);

        Outcome p1 = include(path, Pass::FIRST, 0x4000);
        EXPECT_EQ(0, p1.code);
        EXPECT_EQ(8, p1.length);

        Outcome p2 = include(path, Pass::SECOND, 0x4000);
        EXPECT_EQ(29, p2.code);
        EXPECT_EQ(0, p2.length);
        EXPECT_EQ("", p2.console);
    }
}

TEST(IncbinBitmap, OutputPastFFFFIsRefused) {
    TempDir dir;
    const std::string path = (dir.path() / "pic.bmp").string();
    write_file(path, build({40, 4, BLACK, WHITE, 0, PICTURE}));
    for (Pass pass : {Pass::FIRST, Pass::SECOND}) {
        Outcome out = include(path, pass, 0xFFF9);  // 8 bytes would end at 0x10000
        EXPECT_EQ(21, out.code) << "pass " << static_cast<int>(pass);
        EXPECT_EQ(0, out.length) << "pass " << static_cast<int>(pass);
        EXPECT_EQ("", out.console) << "pass " << static_cast<int>(pass);
    }
}

TEST(IncbinBitmap, FileThatCannotBeOpenedIsNamed) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.bmp");
    for (const char* name : {"missing.bmp", "missing.bin", "folder.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir.path() / name).string();
        for (Pass pass : {Pass::FIRST, Pass::SECOND}) {
            Outcome out = include(path, pass, 0x4000);
            EXPECT_EQ(28, out.code) << "pass " << static_cast<int>(pass);
            EXPECT_EQ(0, out.length) << "pass " << static_cast<int>(pass);
            EXPECT_EQ("Invalid Binary File Name.\n", out.console) << "pass " << static_cast<int>(pass);
        }
    }
}

// A raw file may hold up to 65535 bytes; one byte more is refused even at
// address 0, where it would still end exactly at FFFF.
TEST(IncbinRaw, SizeLimitAtAddressZero) {
    TempDir dir;
    std::string content(65535, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
    const std::string fits = (dir.path() / "fits.bin").string();
    write_file(fits, content);
    const std::string over = (dir.path() / "over.bin").string();
    write_file(over, content + "x");

    Outcome p1 = include(fits, Pass::FIRST, 0);
    EXPECT_EQ(0, p1.code);
    EXPECT_EQ(65535, p1.length);
    Outcome p2 = include(fits, Pass::SECOND, 0);
    EXPECT_EQ(0, p2.code);
    EXPECT_EQ(65535, p2.length);
    EXPECT_TRUE(std::vector<std::uint8_t>(content.begin(), content.end()) == p2.data);

    for (Pass pass : {Pass::FIRST, Pass::SECOND}) {
        Outcome out = include(over, pass, 0);
        EXPECT_EQ(21, out.code) << "pass " << static_cast<int>(pass);
        EXPECT_EQ(0, out.length) << "pass " << static_cast<int>(pass);
        EXPECT_EQ("", out.console) << "pass " << static_cast<int>(pass);
    }
}

}  // namespace
