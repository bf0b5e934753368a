// What a run on a pocket computer's model adds to a plain run: the model's
// memory map for what is loaded, warnings about where the program lies and
// what it wrote, and the LCD as a picture file, as text and as a check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/grid.h"
#include "cpu/machine.h"
#include "models/model.h"
#include "objects/object_reader.h"
#include "sim/options.h"

namespace kestrive::sim {

// The warning lines (without the program's name or a line end) for a
// program whose bytes lie outside the model's RAM; none when all lie in it.
// map is the model's memory map.
std::vector<std::string> placement_warnings(const models::Model& model, const cpu::MemoryMap& map,
                                            const std::vector<ObjectSegment>& segments);

// The warning line (as above) for a run that changed a mirror of the display RAM,
// which the LCD is not read from; empty when it changed none.
std::string mirror_warning(const models::Model& model, const cpu::Machine& start, const cpu::Machine& end);

// The grid and the lit symbols the model's LCD shows for the machine.
Grid shown_grid(const models::Model& model, const cpu::Machine& machine);

// The LCD as --show-lcd writes it: the grid in block characters, then
// "symbols:" and " NAME" for each lit symbol.
std::string lcd_text(const models::Model& model, const cpu::Machine& machine);

// Writes --lcd's picture of the machine's LCD. False with a one-line
// message when the file cannot be written.
bool write_lcd_picture(const Options& options, const models::Model& model, const cpu::Machine& machine,
                       std::string& error);

// Whether --lcd names a file the run reads (the program, a --map listing,
// an --expect-lcd picture), through any path or link: the picture would
// destroy it, so the run is refused with a one-line message in error.
bool lcd_overwrites_an_input(const Options& options, std::string& error);

// An --expect-lcd picture, read before the run.
struct ExpectedPicture {
    Grid grid;
    const FileCheck* source = nullptr;
};

// Reads the picture of check for the model's grid. False with a one-line
// message when the file cannot be read, is no picture of its kind or is not
// the size of the model's LCD.
bool read_expected_picture(const FileCheck& check, const models::Model& model, ExpectedPicture& out,
                           std::string& error);

// Checks that every name of an --expect-symbols is one of the model's.
bool check_symbol_names(const SymbolsCheck& check, const models::Model& model, std::string& error);

// The failed check's text ("expected lcd FILE: ..." or "expected symbols
// ..."), or empty when it holds.
std::string lcd_failure(const ExpectedPicture& expected, const models::Model& model, const cpu::Machine& machine);
std::string symbols_failure(const SymbolsCheck& check, const models::Model& model, const cpu::Machine& machine);

}  // namespace kestrive::sim
