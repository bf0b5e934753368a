#include "tape/modulate.h"

namespace kestrive::tape {

void append_nibble(std::vector<Cell>& cells, unsigned nibble, unsigned stops) {
    cells.push_back(Cell::ZERO);
    for (unsigned bit = 0; bit < 4; ++bit) cells.push_back((nibble >> bit & 1u) != 0 ? Cell::ONE : Cell::ZERO);
    cells.insert(cells.end(), stops, Cell::ONE);
}

std::vector<Cell> stream_cells(const TapeStream& stream, std::size_t lead_cells) {
    std::vector<Cell> cells;
    cells.reserve(lead_cells + stream.bytes.size() * FRAMING_19.cells_per_byte() + 4);
    cells.assign(lead_cells, Cell::ONE);
    for (std::size_t i = 0; i < stream.bytes.size(); ++i) {
        const Framing framing = stream.framing_of(i);
        append_nibble(cells, stream.bytes[i] >> 4, framing.first_stops);
        append_nibble(cells, stream.bytes[i] & 0x0Fu, framing.second_stops);
    }
    cells.push_back(Cell::ONE);
    cells.push_back(Cell::ONE);
    cells.push_back(Cell::SHUTDOWN);
    cells.push_back(Cell::SILENCE);
    return cells;
}

std::vector<Level> modulate(const std::vector<Cell>& cells, unsigned rate, bool invert) {
    // Sample n is taken at t = (2n + 1) / (2 rate). Cells and half cycles
    // start at whole multiples of their length from the lead-in's start, so
    // floor(t * 8000) counts the half cycles of the 4000 Hz tone, floor(t *
    // 4000) those of the 2000 Hz tone and floor(t * 500) the cells: exact
    // integer arithmetic at any rate.
    const std::uint64_t samples = (static_cast<std::uint64_t>(cells.size()) * rate + CELLS_PER_SECOND - 1) /
                                  CELLS_PER_SECOND;
    std::vector<Level> levels(samples, 0);
    const Level high = invert ? -1 : 1;
    const std::uint64_t twice_rate = 2ull * rate;
    for (std::uint64_t n = 0; n < samples; ++n) {
        const std::uint64_t t = 2 * n + 1;
        const std::uint64_t cell = t * CELLS_PER_SECOND / twice_rate;
        if (cell >= cells.size()) break;
        bool up = false;
        switch (cells[cell]) {
        case Cell::ONE: up = (t * 8000 / twice_rate) % 2 == 0; break;
        case Cell::ZERO: up = (t * 4000 / twice_rate) % 2 == 0; break;
        case Cell::SHUTDOWN: up = (t * 8000 / twice_rate) % 16 == 0; break;
        case Cell::SILENCE: continue;
        }
        levels[n] = up ? high : static_cast<Level>(-high);
    }
    return levels;
}

}  // namespace kestrive::tape
