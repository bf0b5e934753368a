#!/bin/sh
# Writes logo.bmp, the picture that demo.asm includes: a monochrome bitmap of
# 16 x 8 dots showing the letters OK, with the 40-byte info header and a
# two-colour palette (value 0 white, value 1 black, so 1 is ink).
#
#   row 0  .###....#...#...
#   row 1  #...#...#..#....
#   row 2  #...#...#.#.....
#   row 3  #...#...##......
#   row 4  #...#...#.#.....
#   row 5  #...#...#..#....
#   row 6  .###....#...#...
#   row 7  ................
#
# Usage: make-logo.sh [output-file]   (default: logo.bmp)
set -eu
out=${1:-logo.bmp}

# Writes each hexadecimal argument as one byte.
bytes() {
    for b in "$@"; do
        # shellcheck disable=SC2059
        printf "\\$(printf '%03o' "0x$b")"
    done
}

{
    # File header: "BM", file size 94, reserved, pixel data at offset 62.
    bytes 42 4D  5E 00 00 00  00 00 00 00  3E 00 00 00
    # Info header: size 40, width 16, height 8 (bottom row stored first),
    # 1 plane, 1 bit per dot, no compression, 32 bytes of pixel data,
    # 2835 dots per metre both ways, 2 colours used, 0 important.
    bytes 28 00 00 00  10 00 00 00  08 00 00 00  01 00  01 00
    bytes 00 00 00 00  20 00 00 00  13 0B 00 00  13 0B 00 00
    bytes 02 00 00 00  00 00 00 00
    # Palette, blue green red reserved: value 0 white, value 1 black.
    bytes FF FF FF 00  00 00 00 00
    # Pixel rows of 4 bytes (16 dots padded to 32 bits), rows 7 up to 0.
    bytes 00 00 00 00
    bytes 70 88 00 00
    bytes 88 90 00 00
    bytes 88 A0 00 00
    bytes 88 C0 00 00
    bytes 88 A0 00 00
    bytes 88 90 00 00
    bytes 70 88 00 00
} > "$out"
