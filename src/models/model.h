// The pocket computers kestrive-sim models: each one's memory map, where
// code goes, and what its LCD shows. The models are data; the CPU sees a
// model only through the memory map built from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/grid.h"
#include "cpu/memory.h"

namespace kestrive::models {

struct AddressRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // inclusive

    bool contains(std::uint16_t address) const { return address >= first && address <= last; }
};

// When the LCD shows anything.
enum class DisplayOn : std::uint8_t {
    ALWAYS,
    PORT_C_BIT_0,  // the last OUTC had bit 0 set
};

// How the display RAM becomes the grid of dots; one per family of displays.
enum class DisplayLayout : std::uint8_t {
    PC1245,  // 16 characters of 5 x 7, F800-F86x
    PC1250,  // 24 characters of 5 x 7 at F800-F87B (1250, 1251, 1255)
    PC1260,  // 2 lines of 24 characters at 2000-207B and 2800-287B
    PC1350,  // 150 x 32 dots at 7000-7EFF
    PC1401,  // 16 characters of 5 x 7 at 6000-6067 (1401, 1402, 1421)
    PC1403,  // 24 characters of 5 x 7 at 3000-307B
};

// One symbol of the LCD: lit while its bit of its byte is 1.
struct Symbol {
    std::uint16_t address = 0;
    std::uint8_t bit = 0;
    std::string_view name;
};

struct Model {
    std::string_view name;  // as written after --model: "1251", "1403H"
    std::span<const AddressRange> ram;
    std::span<const AddressRange> system_rom;
    std::span<const AddressRange> display_ram;
    // Other addresses that behave as plain memory (I/O latches, mirrors
    // the simulator does not fold onto the display).
    std::span<const AddressRange> other;
    // A write through one of these does not reach the display the
    // simulator shows; the run warns about it.
    std::span<const AddressRange> display_mirrors;
    std::uint16_t load_address = 0;         // where a CLOAD M puts code by default
    std::uint16_t basic_start_pointer = 0;  // its low byte; the high byte follows
    DisplayOn display_on = DisplayOn::ALWAYS;
    DisplayLayout layout = DisplayLayout::PC1250;
    std::span<const Symbol> symbols;  // in the order the symbols line names them
};

// Every model, in the order of the manual's table.
std::span<const Model> all_models();

// The model a --model value names: "1401", "PC-1401", "pc-1403h" (letter
// case ignored, "PC-" optional).
const Model* find_model(std::string_view name);

// "1245, 1250, ..., 1421": the names find_model knows, for messages.
std::string model_names();

// The model's name as a machine's: "PC-1401".
std::string machine_name(const Model& model);

// "3800-47FF" or "2000-47FF, 6000-67FF": ranges as a message writes them,
// a range of one address as that address alone.
std::string range_text(std::span<const AddressRange> ranges);

// The map the CPU runs on under the model: RAM, display RAM and the other
// plain ranges are memory; 0000-1FFF and the system ROM are ROM; every
// other address is unmapped.
cpu::MemoryMap memory_map(const Model& model);

// Whether the address is in the model's RAM (standard RAM, not the display).
bool in_ram(const Model& model, std::uint16_t address);

// Where a dot of the grid comes from: bit `bit` of the byte at `address`.
struct DotSource {
    std::uint16_t address = 0;
    std::uint8_t bit = 0;

    bool operator==(const DotSource&) const = default;
};

// The byte and bit that dot (x, y) of the model's grid shows; nothing for a
// gap column or gap row of a character display, or a dot outside the grid.
std::optional<DotSource> dot_source(const Model& model, int x, int y);

// Whether the model's LCD shows anything with this last OUTC value.
bool display_is_on(const Model& model, std::uint8_t port_c);

// The grid the model's LCD shows with this memory and this last OUTC value:
// blank while the display is off.
Grid display_grid(const Model& model, std::span<const std::uint8_t, cpu::MEMORY_SIZE> memory, std::uint8_t port_c);

// The names of the lit symbols, in the model's order: none while the
// display is off.
std::vector<std::string_view> lit_symbols(const Model& model, std::span<const std::uint8_t, cpu::MEMORY_SIZE> memory,
                                          std::uint8_t port_c);

// The width and height of the model's grid.
Grid blank_grid(const Model& model);

}  // namespace kestrive::models
