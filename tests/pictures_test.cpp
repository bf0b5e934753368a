// The LCD's pictures: PBM text and bytes exactly, PNG pixels as libpng
// itself decodes them, the PNG read back at any scale and from other
// colour types, bad files refused with a reason, the block text and the
// comparison of two grids.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pictures/picture.h"
#include "support/png_pixels.h"

namespace {

using kestrive::Grid;
namespace pictures = kestrive::pictures;

// A grid from rows drawn with '#' for a dark dot and '.' for a blank one.
Grid drawn(const std::vector<std::string>& rows) {
    Grid grid(static_cast<int>(rows.empty() ? 0 : rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < grid.height; ++y) {
        const std::string& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < grid.width; ++x) grid.set(x, y, row[static_cast<std::size_t>(x)] == '#');
    }
    return grid;
}

// An irregular grid of the size of the 24-character displays: no row or
// column repeats its neighbour, so a shifted or mirrored reading fails.
Grid irregular(int width, int height) {
    Grid grid(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) grid.set(x, y, (x * 7 + y * 3 + x * y) % 5 < 2);
    }
    return grid;
}

// The small grid most cases use: 4 x 3.
const Grid FACE = drawn({"#..#", ".##.", "##.."});

// ---------------------------------------------------------------------------
// PBM

TEST(PicturesPbm, WritesTheGridAsPlainText) {
    EXPECT_EQ(pictures::pbm_bytes(FACE), "P1\n4 3\n1 0 0 1\n0 1 1 0\n1 1 0 0\n");
}

TEST(PicturesPbm, WrapsLongRowsAt35DotsSoNoLineExceeds70Characters) {
    // 37 dots: 35 on the first line (69 characters), 2 on the next; the
    // next row starts on a line of its own.
    Grid grid(37, 2);
    grid.set(0, 0, true);
    grid.set(35, 0, true);
    grid.set(36, 1, true);
    std::string row0 = "1";
    for (int i = 1; i < 35; ++i) row0 += " 0";
    std::string row1 = "0";
    for (int i = 1; i < 35; ++i) row1 += " 0";
    EXPECT_EQ(pictures::pbm_bytes(grid), "P1\n37 2\n" + row0 + "\n1 0\n" + row1 + "\n0 1\n");

    // A full 143-dot row: four lines of 35 dots (69 characters) and one of 3.
    Grid full(143, 1);
    full.dots.assign(full.dots.size(), 1);
    std::string line = "1";
    for (int i = 1; i < 35; ++i) line += " 1";
    ASSERT_EQ(line.size(), 69U);
    EXPECT_EQ(pictures::pbm_bytes(full), "P1\n143 1\n" + line + "\n" + line + "\n" + line + "\n" + line + "\n1 1 1\n");
}

TEST(PicturesPbm, ReadsHandDrawnPlainPictures) {
    const std::vector<std::string> inputs = {
        // Comments in the header and between the dots, digits run together.
        "P1\n# a face, drawn by hand\n4 3 # width, height\n1001\n0 1 1 0 # the middle\n11\n00\n",
        // Everything on one line, the digits all run together.
        "P1 4 3 100101101100",
        // Comments straight after the magic and the sizes, CR LF lines, a
        // row split over lines, whitespace after the last dot.
        "P1#made by hand\r\n4#four wide\r\n3\r\n1 0\r\n0 1\r\n0110\t1100\r\n\r\n  ",
    };
    for (const std::string& input : inputs) {
        std::string error;
        const std::optional<Grid> grid = pictures::read_pbm(input, error);
        ASSERT_TRUE(grid) << input << ": " << error;
        EXPECT_EQ(*grid, FACE) << input;
    }
}

TEST(PicturesPbm, ReadsRawPictures) {
    // 10 x 2: two bytes a row, the leftmost dot in the top bit. Row 0 has
    // dots 0 and 9 (80 40); row 1 dots 1 to 8 (7F 80), its padding bits set
    // (BF), which must be ignored.
    const Grid want = drawn({"#........#", ".########."});
    for (const std::string& header : {std::string("P4\n10 2\n"), std::string("P4 # raw\n10 2#padding set\n")}) {
        std::string error;
        const std::optional<Grid> grid = pictures::read_pbm(header + std::string("\x80\x40\x7F\xBF", 4), error);
        ASSERT_TRUE(grid) << error;
        EXPECT_EQ(*grid, want);
    }
    // The pixel bytes start right after the one whitespace character ending
    // the header, even when they look like whitespace themselves.
    std::string error;
    const std::optional<Grid> spaces = pictures::read_pbm(std::string("P4\n8 2\n\x20\x0A", 7 + 2), error);
    ASSERT_TRUE(spaces) << error;
    EXPECT_EQ(*spaces, drawn({"..#.....", "....#.#."}));
}

TEST(PicturesPbm, ReadsBackWhatItWrites) {
    for (const Grid& grid : {FACE, irregular(143, 7), irregular(150, 32), irregular(1, 1)}) {
        std::string error;
        const std::optional<Grid> back = pictures::read_pbm(pictures::pbm_bytes(grid), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, grid);
    }
}

// ---------------------------------------------------------------------------
// PNG

// A picture as libpng's own reader decodes it; a picture it cannot read
// fails the test.
kestrive::testing::PngPixels decoded(const std::string& png) {
    kestrive::testing::PngPixels pixels = kestrive::testing::decode_png(png);
    if (!pixels.error.empty()) ADD_FAILURE() << "libpng does not read the picture: " << pixels.error;
    return pixels;
}

pictures::Rgb colour_at(const kestrive::testing::PngPixels& pixels, png_uint_32 x, png_uint_32 y) {
    const kestrive::testing::RgbPixel p = pixels.at(x, y);
    return {p.red, p.green, p.blue};
}

TEST(PicturesPng, ColoursAreDarkAndLightAsTheReaderTellsThem) {
    // Brightness on 0..255000 with weights 299, 587, 114: half is 127500.
    const auto brightness = [](pictures::Rgb c) { return 299L * c.red + 587L * c.green + 114L * c.blue; };
    EXPECT_LT(brightness(pictures::LCD_DOT), 127500L);
    EXPECT_GT(brightness(pictures::LCD_BACKGROUND), 127500L);
}

TEST(PicturesPng, EachDotIsASquareOfScalePixelsInsideABlankBorder) {
    for (int scale : {1, 4}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const kestrive::testing::PngPixels pixels = decoded(pictures::png_bytes(FACE, scale));
        ASSERT_EQ(pixels.width, static_cast<png_uint_32>((FACE.width + 2) * scale));
        ASSERT_EQ(pixels.height, static_cast<png_uint_32>((FACE.height + 2) * scale));
        for (png_uint_32 py = 0; py < pixels.height; ++py) {
            for (png_uint_32 px = 0; px < pixels.width; ++px) {
                // The cell of the pixel, counting the border as cell 0.
                const int cx = static_cast<int>(px) / scale;
                const int cy = static_cast<int>(py) / scale;
                const bool border = cx == 0 || cy == 0 || cx == FACE.width + 1 || cy == FACE.height + 1;
                const bool dark = !border && FACE.dark(cx - 1, cy - 1);
                ASSERT_EQ(colour_at(pixels, px, py), dark ? pictures::LCD_DOT : pictures::LCD_BACKGROUND)
                    << "pixel " << px << "," << py;
            }
        }
    }
}

TEST(PicturesPng, ReadsItsOwnPictureAtAnyScale) {
    for (const Grid& grid : {FACE, irregular(143, 7), irregular(150, 32), irregular(1, 1)}) {
        for (int scale : {1, 2, 4, 7}) {
            std::string error;
            const std::optional<Grid> back =
                pictures::read_png(pictures::png_bytes(grid, scale), grid.width, grid.height, error);
            ASSERT_TRUE(back) << grid.width << "x" << grid.height << " at scale " << scale << ": " << error;
            EXPECT_EQ(*back, grid) << grid.width << "x" << grid.height << " at scale " << scale;
        }
    }
}

TEST(PicturesPng, RefusesToWriteAPictureWiderThanTheLimit) {
    const Grid wide(150, 1);
    EXPECT_FALSE(pictures::png_bytes(wide, pictures::MAX_PNG_SIDE / 152).empty());
    EXPECT_TRUE(pictures::png_bytes(wide, pictures::MAX_PNG_SIDE / 152 + 1).empty());
}

// A PNG written by libpng's low-level writer from the brightness of each
// pixel (0 black, 255 white), in any colour type, bit depth and interlace.
struct Written {
    std::string bytes;
};

void append_written(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Written*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), length);
}
void no_flush(png_structp) {}

bool write_rows(png_structp png, png_infop info, Written& out, png_uint_32 width, png_uint_32 height, int colour_type,
                int bit_depth, int interlace, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, append_written, no_flush);
    png_set_IHDR(png, info, width, height, bit_depth, colour_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        // Index 0 white, 1 black.
        png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// One sample in the picture's bit depth, bits from the top of the row's
// bytes for depths below 8, big-endian for 16.
void put_sample(std::vector<png_byte>& row, std::size_t index, int bit_depth, unsigned value) {
    if (bit_depth == 16) {
        row[index * 2] = static_cast<png_byte>(value >> 8);
        row[index * 2 + 1] = static_cast<png_byte>(value);
    } else if (bit_depth == 8) {
        row[index] = static_cast<png_byte>(value);
    } else {
        const std::size_t bit = index * static_cast<std::size_t>(bit_depth);
        row[bit / 8] |= static_cast<png_byte>(value << (8 - bit_depth - bit % 8));
    }
}

// The channels of one pixel of brightness v (and alpha a) for a colour type.
std::vector<unsigned> samples(int colour_type, int bit_depth, unsigned v, unsigned a) {
    const unsigned max = (1U << bit_depth) - 1;
    const unsigned scaled = (v * max + 127) / 255;
    const unsigned alpha = (a * max + 127) / 255;
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return {scaled};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {scaled, alpha};
    case PNG_COLOR_TYPE_RGB: return {scaled, scaled, scaled};
    case PNG_COLOR_TYPE_RGB_ALPHA: return {scaled, scaled, scaled, alpha};
    default: return {v < 128 ? 1U : 0U};  // palette: 1 black, 0 white
    }
}

// The brightness and alpha of one pixel.
struct Shade {
    unsigned brightness = 255;
    unsigned alpha = 255;
};
using ShadeOf = std::function<Shade(png_uint_32 px, png_uint_32 py)>;

std::string foreign_png(png_uint_32 width, png_uint_32 height, int colour_type, int bit_depth, int interlace,
                        const ShadeOf& shade_of) {
    const std::size_t channels = samples(colour_type, bit_depth, 0, 0).size();
    const std::size_t row_bytes = (width * channels * static_cast<std::size_t>(bit_depth) + 7) / 8;
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(row_bytes, 0));
    for (png_uint_32 py = 0; py < height; ++py) {
        for (png_uint_32 px = 0; px < width; ++px) {
            const Shade shade = shade_of(px, py);
            const std::vector<unsigned> values = samples(colour_type, bit_depth, shade.brightness, shade.alpha);
            for (std::size_t c = 0; c < values.size(); ++c) {
                put_sample(rows[py], px * channels + c, bit_depth, values[c]);
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written =
        write_rows(png, info, out, width, height, colour_type, bit_depth, interlace, pointers.data());
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written);
    return out.bytes;
}

// Whether pixel (px, py) of a grid's picture at a scale lies in a dark dot.
bool in_dark_dot(const Grid& grid, int scale, png_uint_32 px, png_uint_32 py) {
    const int cx = static_cast<int>(px) / scale - 1;
    const int cy = static_cast<int>(py) / scale - 1;
    return cx >= 0 && cy >= 0 && cx < grid.width && cy < grid.height && grid.dark(cx, cy);
}

// A grid's picture in another colour type: dots and background not quite
// black and white, on either side of half brightness.
std::string foreign_png(const Grid& grid, int scale, int colour_type, int bit_depth, int interlace) {
    return foreign_png(static_cast<png_uint_32>((grid.width + 2) * scale),
                       static_cast<png_uint_32>((grid.height + 2) * scale), colour_type, bit_depth, interlace,
                       [&](png_uint_32 px, png_uint_32 py) {
                           return Shade{in_dark_dot(grid, scale, px, py) ? 40U : 220U, 255U};
                       });
}

TEST(PicturesPng, ReadsAnyColourTypeBitDepthAndInterlace) {
    struct Case {
        const char* name;
        int colour_type;
        int bit_depth;
        int interlace;
    };
    const Case cases[] = {
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE},
        {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE},
        {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
        {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE},
        {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE},
        {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, PNG_INTERLACE_NONE},
        {"palette 8-bit interlaced", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_ADAM7},
        {"RGB 8-bit interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7},
    };
    const Grid grid = irregular(23, 7);
    for (const Case& c : cases) {
        for (int scale : {1, 3}) {
            std::string error;
            const std::optional<Grid> back = pictures::read_png(
                foreign_png(grid, scale, c.colour_type, c.bit_depth, c.interlace), grid.width, grid.height, error);
            ASSERT_TRUE(back) << c.name << " at scale " << scale << ": " << error;
            EXPECT_EQ(*back, grid) << c.name << " at scale " << scale;
        }
    }
}

TEST(PicturesPng, ATransparentPixelCountsAsBlank) {
    // Every dark pixel fully transparent: nothing is dark.
    const Grid grid = irregular(23, 7);
    const std::string png = foreign_png(50, 18, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE,
                                        [&](png_uint_32 px, png_uint_32 py) {
                                            return in_dark_dot(grid, 2, px, py) ? Shade{0, 0} : Shade{255, 255};
                                        });
    std::string error;
    const std::optional<Grid> back = pictures::read_png(png, grid.width, grid.height, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, Grid(grid.width, grid.height));
}

TEST(PicturesPng, TheCentrePixelOfEachSquareDecides) {
    // At scale 5 the centre of a square is its pixel (2, 2); at scale 4,
    // with no middle pixel, (2, 2) as well. Every other pixel of the square
    // says the opposite of the dot, and so do half-dark shades just off
    // half brightness (127 dark, 128 light).
    const Grid grid = irregular(23, 7);
    for (int scale : {4, 5}) {
        const std::string png = foreign_png(
            static_cast<png_uint_32>(25 * scale), static_cast<png_uint_32>(9 * scale), PNG_COLOR_TYPE_GRAY, 8,
            PNG_INTERLACE_NONE, [&](png_uint_32 px, png_uint_32 py) {
                const bool centre = static_cast<int>(px) % scale == 2 && static_cast<int>(py) % scale == 2;
                const bool dark = in_dark_dot(grid, scale, px, py);
                return Shade{dark == centre ? 127U : 128U, 255U};
            });
        std::string error;
        const std::optional<Grid> back = pictures::read_png(png, grid.width, grid.height, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, grid) << "scale " << scale;
    }
}

// ---------------------------------------------------------------------------
// Bad files

// The offset of the first chunk of a type in a PNG (at its length field).
std::size_t chunk_offset(const std::string& png, const char* type) {
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (png.compare(at + 4, 4, type) == 0) return at;
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// The PNG with the last byte of the CRC of its first chunk of a type flipped.
std::string bad_crc(std::string png, const char* type) {
    const std::size_t at = chunk_offset(png, type);
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
    const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
    png[at + 8 + length + 3] = static_cast<char>(png[at + 8 + length + 3] ^ 0x01);
    return png;
}

// A PNG signature and an IHDR announcing a picture of width x height,
// nothing after it.
std::string announced(std::uint32_t width, std::uint32_t height) {
    std::string png = "\x89PNG\r\n\x1A\n";
    png += std::string("\0\0\0\x0D", 4) + "IHDR";
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    }
    png += std::string("\x08\x03\0\0\0", 5) + std::string(4, '\0');
    return png;
}

enum class Reader { PBM, PNG };

struct BadFile {
    const char* name;
    Reader reader;
    std::string bytes;
    const char* reason;  // a part of the reason given
};

std::vector<BadFile> bad_files() {
    const std::string png = pictures::png_bytes(FACE, 2);
    const std::size_t idat = chunk_offset(png, "IDAT");
    const std::size_t iend = chunk_offset(png, "IEND");
    return {
        {"empty PBM", Reader::PBM, "", "empty"},
        {"text, no picture", Reader::PBM, "hello, world\n", "not a PBM picture"},
        {"another Netpbm kind", Reader::PBM, "P2\n4 3\n", "not a PBM picture"},
        {"P1 run into a digit", Reader::PBM, "P14 3\n", "after P1"},
        {"PNG given as PBM", Reader::PBM, png, "not a PBM picture"},
        {"header cut short", Reader::PBM, "P1\n4", "before the height"},
        {"width 0", Reader::PBM, "P1\n0 3\n", "width is 0"},
        {"height 0", Reader::PBM, "P4\n4 0\n", "height is 0"},
        {"negative width", Reader::PBM, "P1\n-4 3\n", "width is not a number"},
        {"width with a letter", Reader::PBM, "P1\n4x 3\n", "width is not a number"},
        {"absurd width", Reader::PBM, "P1\n4097 1\n", "above the limit of 4096"},
        {"width past any integer", Reader::PBM, "P1\n99999999999999999999999 1\n", "above the limit"},
        {"absurd height in P4", Reader::PBM, "P4\n8 100000\n", "above the limit"},
        {"P1 with too few pixels", Reader::PBM, "P1\n4 3\n1001\n0110\n11 # ends early\n", "10 of 12 pixels"},
        {"P1 far too short", Reader::PBM, "P1\n4096 4096\n0101\n", "cut short"},
        {"P1 with too many pixels", Reader::PBM, "P1\n4 3\n100101101100 1\n", "more pixels"},
        {"P1 with a garbage pixel", Reader::PBM, "P1\n4 3\n1001\n0120\n1100\n", "'2' in the pixel data at x=2 y=1"},
        {"P1 with a control byte", Reader::PBM, std::string("P1\n2 1\n0\x01\n", 10), "byte 01h"},
        {"P1 with junk after", Reader::PBM, "P1\n4 3\n100101101100\nend\n", "'e' after the pixel data"},
        {"P4 one byte short", Reader::PBM, std::string("P4\n10 2\n\x80\x40\x7F", 11), "3 of 4 bytes"},
        {"P4 with no pixel data", Reader::PBM, "P4\n10 2", "without the pixel data"},
        {"P4 with a byte too many", Reader::PBM, std::string("P4\n10 2\n\x80\x40\x7F\x80\x01", 13),
         "1 byte after the 4 bytes of pixel data"},
        {"empty PNG", Reader::PNG, "", "empty"},
        {"text as PNG", Reader::PNG, "hello, world\n", "not a PNG picture"},
        {"PBM given as PNG", Reader::PNG, pictures::pbm_bytes(FACE), "not a PNG picture"},
        {"PNG cut in its signature", Reader::PNG, png.substr(0, 7), "not a PNG picture"},
        {"PNG cut in its header", Reader::PNG, png.substr(0, 20), "cut short"},
        {"PNG cut after its header", Reader::PNG, png.substr(0, idat), "cut short"},
        {"PNG cut in its pixel data", Reader::PNG, png.substr(0, idat + 12), "cut short"},
        {"PNG without its end chunk", Reader::PNG, png.substr(0, iend), "cut short"},
        {"PNG cut in its last byte", Reader::PNG, png.substr(0, png.size() - 1), "cut short"},
        {"PNG of another grid", Reader::PNG, pictures::png_bytes(drawn({"#..#.", ".##..", "##..."}), 2),
         "the picture is 14 x 10 pixels; a grid of 4 x 3 dots at any scale needs a whole multiple of 6 x 5 pixels"},
        {"PNG of a scale in one direction only", Reader::PNG,
         pictures::png_bytes(drawn({"#..#", ".##.", "##..", "...."}), 2), "12 x 12 pixels"},
        {"PNG with a bad header CRC", Reader::PNG, bad_crc(png, "IHDR"), "CRC error"},
        {"PNG with a bad pixel data CRC", Reader::PNG, bad_crc(png, "IDAT"), "CRC error"},
        {"PNG with a bad end CRC", Reader::PNG, bad_crc(png, "IEND"), "CRC error"},
        {"PNG with a bad CRC in a text chunk", Reader::PNG,
         std::string(png).insert(iend, std::string("\0\0\0\x0AtEXtComment\0hi", 18) + std::string(4, '\0')),
         "CRC error"},
        {"PNG above the size limit", Reader::PNG, announced(16385, 5), "16385 x 5 pixels, above the limit of 16384"},
        {"PNG of 0 pixels", Reader::PNG, announced(0, 0), "damaged"},
    };
}

TEST(PicturesBadFiles, EachIsRefusedWithItsReason) {
    for (const BadFile& bad : bad_files()) {
        std::string error;
        const std::optional<Grid> grid = bad.reader == Reader::PBM
                                             ? pictures::read_pbm(bad.bytes, error)
                                             : pictures::read_png(bad.bytes, FACE.width, FACE.height, error);
        EXPECT_FALSE(grid) << bad.name;
        EXPECT_NE(error.find(bad.reason), std::string::npos) << bad.name << ": the reason is \"" << error << "\"";
        EXPECT_EQ(error.find('\n'), std::string::npos) << bad.name << ": the reason is more than one line";
    }
}

TEST(PicturesBadFiles, APngCutAtAnyByteIsRefused) {
    const std::string png = pictures::png_bytes(irregular(23, 7), 3);
    for (std::size_t size = 0; size < png.size(); ++size) {
        std::string error;
        EXPECT_FALSE(pictures::read_png(png.substr(0, size), 23, 7, error)) << "cut at " << size;
        EXPECT_FALSE(error.empty()) << "cut at " << size;
    }
}

// ---------------------------------------------------------------------------
// Block text and comparison

TEST(PicturesBlockText, TwoRowsALineInHalfAndFullBlocks) {
    // Rows 0 and 1 share a line: (#,#) full block U+2588 = E2 96 88, (.,#)
    // lower half U+2584 = E2 96 84, (#,.) upper half U+2580 = E2 96 80. Row
    // 2 alone fills upper halves only; its first dot is a blank.
    const Grid grid = drawn({"#.#", "##.", ".##"});
    EXPECT_EQ(pictures::block_text(grid), "\xE2\x96\x88\xE2\x96\x84\xE2\x96\x80\n"
                                          " \xE2\x96\x80\xE2\x96\x80\n");
    // A line keeps its blanks to the full width, also at the end.
    EXPECT_EQ(pictures::block_text(drawn({"#..", "..."})), "\xE2\x96\x80  \n");
    EXPECT_EQ(pictures::block_text(Grid(2, 4)), "  \n  \n");
}

TEST(PicturesCompare, CountsTheDotsThatDifferAndFindsTheFirstInReadingOrder) {
    const Grid expected = irregular(10, 6);
    EXPECT_EQ(pictures::compare(expected, expected).count, 0U);

    // Row 3 comes before row 4 even where row 4's dot lies further left;
    // within row 3, x 5 comes before x 7.
    Grid actual = expected;
    for (auto [x, y] : {std::pair{7, 3}, std::pair{2, 4}, std::pair{5, 3}, std::pair{9, 5}}) {
        actual.set(x, y, !actual.dark(x, y));
    }
    const pictures::Difference d = pictures::compare(expected, actual);
    EXPECT_EQ(d.count, 4U);
    EXPECT_EQ(d.first_x, 5);
    EXPECT_EQ(d.first_y, 3);

    // The first dot of all, and the last.
    Grid corners = expected;
    corners.set(0, 0, !corners.dark(0, 0));
    corners.set(9, 5, !corners.dark(9, 5));
    const pictures::Difference c = pictures::compare(expected, corners);
    EXPECT_EQ(c.count, 2U);
    EXPECT_EQ(c.first_x, 0);
    EXPECT_EQ(c.first_y, 0);
}

}  // namespace
