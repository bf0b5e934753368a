// Pictures of a grid of dots, as files and as text: pure functions from a
// grid to bytes and back. PBM pictures are the grid itself; PNG pictures
// are scaled, framed and coloured like an LCD.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/grid.h"

namespace kestrive::pictures {

// The largest width or height of a grid read_pbm and read_png accept, and
// of a PNG picture in pixels that png_bytes writes and read_png reads: a
// hostile header cannot make them take much memory.
constexpr int MAX_PBM_SIDE = 4096;
constexpr int MAX_PNG_SIDE = 16384;

// The two colours of a PNG picture: a dark grey-green dot on the light
// grey-green glass of an LCD, the one below half brightness, the other
// above, as read_png tells them apart.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb LCD_BACKGROUND = {0xC3, 0xCD, 0xB0};
constexpr Rgb LCD_DOT = {0x2A, 0x34, 0x2C};

// Plain PBM ("P1"): the grid exactly, 1 = dark dot. One text line per row,
// the dots separated by blanks; a row of more than 35 dots goes on over
// further lines, so that no line is longer than 70 characters.
std::string pbm_bytes(const Grid& grid);

// PNG: two colours, a dark dot on a light LCD background, each dot a square
// of scale x scale pixels, with a blank border one dot wide all round.
// scale is at least 1. Empty when the picture would be wider or taller than
// MAX_PNG_SIDE pixels (the caller keeps the scale within that).
std::string png_bytes(const Grid& grid, int scale);

// Reads a PBM picture (plain P1 or raw P4). Returns the grid, or nothing
// with a one-line reason in error ("not a PBM picture", "the pixel data is
// cut short", ...). Whitespace and comments may stand wherever the format
// allows them; the digits of P1 may run together. A size of 0 or above
// MAX_PBM_SIDE, missing pixels and anything but whitespace after them are
// refused.
std::optional<Grid> read_pbm(std::string_view bytes, std::string& error);

// Reads a PNG picture that png_bytes wrote at any scale, for a grid of
// width x height dots: the scale is found from the picture's size, and
// each dot is read from its square: dark when the square's centre pixel is
// darker than half brightness. Any colour type and bit depth is read (a
// transparent pixel counts as white). Nothing, with a reason, when the
// bytes are no PNG, are damaged or cut short, are larger than MAX_PNG_SIDE
// either way, or the picture's size fits no scale of that grid.
std::optional<Grid> read_png(std::string_view bytes, int width, int height, std::string& error);

// Two pixel rows per line, drawn with U+2580 (upper half), U+2584 (lower
// half), U+2588 (full block) and blanks, every line as wide as the grid
// and ended by "\n"; an odd last row fills only upper halves.
std::string block_text(const Grid& grid);

// How two grids of the same size differ.
struct Difference {
    std::size_t count = 0;  // dots that differ
    int first_x = 0;        // the first of them, row by row from the top
    int first_y = 0;
};
Difference compare(const Grid& expected, const Grid& actual);

}  // namespace kestrive::pictures
