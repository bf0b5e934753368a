// From a byte stream to the signal: the bit cells of the lead-in, of every
// byte in its framing and of the tail, and the square wave that plays them.
// Pure functions: the samples come out as levels, which the WAV writer
// turns into the bytes of its sample format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/stream.h"

namespace kestrive::tape {

// One 2 ms cell of the signal.
enum class Cell : std::uint8_t {
    ONE,       // 8 cycles of 4000 Hz
    ZERO,      // 4 cycles of 2000 Hz
    SHUTDOWN,  // high for the first sixteenth, low for the rest
    SILENCE,   // the mid level
};

inline constexpr unsigned CELLS_PER_SECOND = 500;
inline constexpr unsigned DEFAULT_LEAD_CELLS = 500;

// The cells of one nibble: a start bit, four data bits from bit 0 up, and
// stops stop bits.
void append_nibble(std::vector<Cell>& cells, unsigned nibble, unsigned stops);

// The cells of a whole file: lead_cells of lead-in, every byte high nibble
// first in the framing of its part, two more stop cells, the shutdown cell
// and a silent one.
std::vector<Cell> stream_cells(const TapeStream& stream, std::size_t lead_cells);

// A sample's level: +1 the high level, -1 the low one, 0 silence.
using Level = std::int8_t;

// The cells as a square wave at rate samples per second: sample n is
// taken at (n + 0.5) / rate, high in the first half of its cycle. Inverted,
// every level is negated.
std::vector<Level> modulate(const std::vector<Cell>& cells, unsigned rate, bool invert = false);

}  // namespace kestrive::tape
