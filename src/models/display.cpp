// What a model's LCD shows: the grid of dots and the lit symbols, read from
// the display RAM.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/grid.h"
#include "models/model.h"

namespace kestrive::models {

namespace {

// Character displays: each character is 5 columns of 7 dots, one byte per
// column with bit 0 at the top and bit 7 not shown. A blank column follows
// every character but the last of a line, and a blank row every line but
// the last.
constexpr int CHARACTER_COLUMNS = 5;
constexpr int CHARACTER_ROWS = 7;
constexpr int CELL_WIDTH = CHARACTER_COLUMNS + 1;
constexpr int CELL_HEIGHT = CHARACTER_ROWS + 1;

enum class Direction : std::int8_t {
    RISING = 1,    // column j of character m of the run is first_column + 5m + j
    FALLING = -1,  // column j of character m of the run is first_column - 5m - j
};
constexpr Direction RISING = Direction::RISING;
constexpr Direction FALLING = Direction::FALLING;

// Characters of one line, counted from the left, whose columns lie one
// after another in the display RAM.
struct CharacterRun {
    int line = 0;
    int first_character = 0;
    int characters = 0;
    std::uint16_t first_column = 0;  // the address of the first character's leftmost column
    Direction direction = RISING;
};

constexpr std::array<CharacterRun, 2> RUNS_1245{{
    {0, 0, 12, 0xF800, RISING},    // F800-F83B
    {0, 12, 4, 0xF87B, FALLING},   // F87B-F868
}};
constexpr std::array<CharacterRun, 2> RUNS_1250{{
    {0, 0, 12, 0xF800, RISING},    // F800-F83B
    {0, 12, 12, 0xF87B, FALLING},  // F87B-F840
}};
constexpr std::array<CharacterRun, 4> RUNS_1260{{
    {0, 0, 12, 0x2000, RISING},   // 2000-203B
    {0, 12, 12, 0x2800, RISING},  // 2800-283B
    {1, 0, 12, 0x2040, RISING},   // 2040-207B
    {1, 12, 12, 0x2840, RISING},  // 2840-287B
}};
constexpr std::array<CharacterRun, 2> RUNS_1401{{
    {0, 0, 8, 0x6000, RISING},    // 6000-6027
    {0, 8, 8, 0x6067, FALLING},   // 6067-6040
}};
constexpr std::array<CharacterRun, 6> RUNS_1403{{
    {0, 0, 6, 0x3000, RISING},    // 3000-301D
    {0, 6, 3, 0x302D, RISING},    // 302D-303B
    {0, 9, 3, 0x301E, RISING},    // 301E-302C
    {0, 12, 3, 0x306C, FALLING},  // 306C-305E
    {0, 15, 3, 0x307B, FALLING},  // 307B-306D
    {0, 18, 6, 0x305D, FALLING},  // 305D-3040
}};

struct CharacterDisplay {
    DisplayLayout layout;
    int lines = 1;
    int characters_per_line = 0;
    std::span<const CharacterRun> runs;
};

constexpr std::array<CharacterDisplay, 5> CHARACTER_DISPLAYS{{
    {DisplayLayout::PC1245, 1, 16, RUNS_1245},
    {DisplayLayout::PC1250, 1, 24, RUNS_1250},
    {DisplayLayout::PC1260, 2, 24, RUNS_1260},
    {DisplayLayout::PC1401, 1, 16, RUNS_1401},
    {DisplayLayout::PC1403, 1, 24, RUNS_1403},
}};

// The 1350 shows every dot of its 150 x 32: five blocks of 30 columns, 200
// apart from 7000, each of four bands of 8 rows (bit 0 at the top) whose
// bytes start at these offsets into the block.
constexpr int WIDTH_1350 = 150;
constexpr int HEIGHT_1350 = 32;
constexpr std::uint16_t BASE_1350 = 0x7000;
constexpr int BLOCK_COLUMNS_1350 = 30;
constexpr int BLOCK_STEP_1350 = 0x200;
constexpr int BAND_ROWS_1350 = 8;
constexpr std::array<int, 4> BAND_OFFSETS_1350{0x000, 0x040, 0x01E, 0x05E};

// The character display of the layout, or nothing for the 1350's dots.
const CharacterDisplay* character_display(DisplayLayout layout) {
    for (const CharacterDisplay& display : CHARACTER_DISPLAYS) {
        if (display.layout == layout) return &display;
    }
    return nullptr;
}

struct Size {
    int width = 0;
    int height = 0;
};

Size grid_size(const Model& model) {
    const CharacterDisplay* display = character_display(model.layout);
    if (display == nullptr) return {WIDTH_1350, HEIGHT_1350};
    return {CELL_WIDTH * display->characters_per_line - 1, CELL_HEIGHT * display->lines - 1};
}

std::optional<DotSource> character_dot(const CharacterDisplay& display, int x, int y) {
    const int column = x % CELL_WIDTH;
    const int row = y % CELL_HEIGHT;
    if (column >= CHARACTER_COLUMNS || row >= CHARACTER_ROWS) return std::nullopt;
    const int line = y / CELL_HEIGHT;
    const int character = x / CELL_WIDTH;
    for (const CharacterRun& run : display.runs) {
        if (run.line != line || character < run.first_character ||
            character >= run.first_character + run.characters)
            continue;
        const int offset = CHARACTER_COLUMNS * (character - run.first_character) + column;
        const int address = run.first_column + static_cast<int>(run.direction) * offset;
        return DotSource{static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(row)};
    }
    return std::nullopt;
}

DotSource dot_1350(int x, int y) {
    const int address = BASE_1350 + BAND_OFFSETS_1350[static_cast<std::size_t>(y / BAND_ROWS_1350)] +
                        BLOCK_STEP_1350 * (x / BLOCK_COLUMNS_1350) + x % BLOCK_COLUMNS_1350;
    return {static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(y % BAND_ROWS_1350)};
}

}  // namespace

std::optional<DotSource> dot_source(const Model& model, int x, int y) {
    const Size size = grid_size(model);
    if (x < 0 || y < 0 || x >= size.width || y >= size.height) return std::nullopt;
    const CharacterDisplay* display = character_display(model.layout);
    if (display == nullptr) return dot_1350(x, y);
    return character_dot(*display, x, y);
}

bool display_is_on(const Model& model, std::uint8_t port_c) {
    switch (model.display_on) {
    case DisplayOn::ALWAYS:
        return true;
    case DisplayOn::PORT_C_BIT_0:
        return (port_c & 0x01) != 0;
    }
    return true;
}

Grid blank_grid(const Model& model) {
    const Size size = grid_size(model);
    return Grid(size.width, size.height);
}

Grid display_grid(const Model& model, std::span<const std::uint8_t, cpu::MEMORY_SIZE> memory, std::uint8_t port_c) {
    Grid grid = blank_grid(model);
    if (!display_is_on(model, port_c)) return grid;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const std::optional<DotSource> source = dot_source(model, x, y);
            if (source) grid.set(x, y, ((memory[source->address] >> source->bit) & 1) != 0);
        }
    }
    return grid;
}

std::vector<std::string_view> lit_symbols(const Model& model, std::span<const std::uint8_t, cpu::MEMORY_SIZE> memory,
                                          std::uint8_t port_c) {
    std::vector<std::string_view> names;
    if (!display_is_on(model, port_c)) return names;
    for (const Symbol& symbol : model.symbols) {
        if (((memory[symbol.address] >> symbol.bit) & 1) != 0) names.push_back(symbol.name);
    }
    return names;
}

}  // namespace kestrive::models
