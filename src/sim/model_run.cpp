/*
 * Ties a simulator run to a pocket computer model: it warns about badly placed bytes and mirror
 * writes, renders the LCD, and checks it against expected pictures and symbols. Every view of the
 * dots goes through shown_grid, so the text, the written picture and the comparison agree.
 * Expectations are first validated against the model, by read_expected_picture and
 * check_symbol_names, and later compared with a machine by lcd_failure and symbols_failure. Those
 * two, like mirror_warning, return an empty string when there is nothing to report, while the
 * validating functions return false and fill error.
 */
#include "sim/model_run.h"

#include <algorithm>
#include <cctype>

#include "base/files.h"
#include "pictures/picture.h"

namespace kestrive::sim {

namespace {

// At most this many ranges are named in one warning.
constexpr std::size_t MAX_NAMED_RANGES = 8;

// Adds address to the ranges, extending the last one when it follows it.
void add_address(std::vector<models::AddressRange>& ranges, std::uint16_t address) {
    // Only the last range is looked at, so addresses should come in rising order: 4000h, 4001h,
    // 4003h give 4000h-4001h and 4003h. The sum is an int, so FFFFh + 1 is 10000h and never joins
    // 0000h to the range before it.
    if (!ranges.empty() && ranges.back().last + 1 == address) ranges.back().last = address;
    else ranges.push_back({address, address});
}

std::string named_ranges(const std::vector<models::AddressRange>& ranges) {
    // Eight ranges are named in full; with nine, the first eight are followed by ", ...".
    if (ranges.size() <= MAX_NAMED_RANGES) return models::range_text(ranges);
    return models::range_text(std::span(ranges).first(MAX_NAMED_RANGES)) + ", ...";
}

std::string upper_text(std::string_view text) {
    std::string out;
    // toupper is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast to unsigned char first.
    for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string symbol_list(const std::vector<std::string_view>& names) {
    if (names.empty()) return "(none)";
    std::string out;
    for (std::string_view name : names) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

}  // namespace

// Sorts each loaded byte by where it lands. One in the model's RAM is fine; any other is put in
// outside, and also in dropped when the map has nothing at its address. So dropped is always part
// of outside, and an empty outside means no warnings.
std::vector<std::string> placement_warnings(const models::Model& model, const cpu::MemoryMap& map,
                                            const std::vector<ObjectSegment>& segments) {
    std::vector<models::AddressRange> outside;
    std::vector<models::AddressRange> dropped;
    for (const ObjectSegment& segment : segments) {
        for (std::size_t i = 0; i < segment.bytes.size(); ++i) {
            // The cast keeps 16 bits, so a segment running past FFFFh goes on at 0000h.
            const auto address = static_cast<std::uint16_t>(segment.address + i);
            if (models::in_ram(model, address)) continue;
            add_address(outside, address);
            if (map.at(address) == cpu::Access::UNMAPPED) add_address(dropped, address);
        }
    }
    std::vector<std::string> lines;
    if (outside.empty()) return lines;
    lines.push_back("warning: the program's bytes at " + named_ranges(outside) + " lie outside the RAM of the " +
                    models::machine_name(model) + " (" + models::range_text(model.ram) + ")");
    if (!dropped.empty())
        lines.push_back("warning: the " + models::machine_name(model) + " has no memory at " + named_ranges(dropped) +
                        ": the bytes there are not loaded");
    return lines;
}

// Compares memory before and after the run rather than watching writes: a byte written with the
// value it already had, or put back before the end, is not reported.
std::string mirror_warning(const models::Model& model, const cpu::Machine& start, const cpu::Machine& end) {
    std::vector<models::AddressRange> changed;
    for (const models::AddressRange& range : model.display_mirrors) {
        // The counter is wider than an address so that a range ending at FFFFh ends: a 16-bit one
        // would wrap to 0 and stay within last.
        for (std::uint32_t a = range.first; a <= range.last; ++a) {
            const auto address = static_cast<std::uint16_t>(a);
            if (start.memory.read(address) != end.memory.read(address)) add_address(changed, address);
        }
    }
    if (changed.empty()) return {};
    return "warning: the run wrote to " + named_ranges(changed) + ", a mirror of the display RAM: the " +
           models::machine_name(model) + "'s LCD is read from " + models::range_text(model.display_ram) + " only";
}

Grid shown_grid(const models::Model& model, const cpu::Machine& machine) {
    return models::display_grid(model, machine.memory.bytes(), machine.out_c);
}

std::string lcd_text(const models::Model& model, const cpu::Machine& machine) {
    std::string out = pictures::block_text(shown_grid(model, machine));
    // The line is written even when no symbol is lit, and is then just "symbols:".
    out += "symbols:";
    for (std::string_view name : models::lit_symbols(model, machine.memory.bytes(), machine.out_c)) {
        out += ' ';
        out += name;
    }
    out += '\n';
    return out;
}

// Needs options.lcd to be set, since the error messages read it without a test. The path's format
// picks the encoder, and the scale applies to PNG only.
bool write_lcd_picture(const Options& options, const models::Model& model, const cpu::Machine& machine,
                       std::string& error) {
    const Grid grid = shown_grid(model, machine);
    const std::string bytes = picture_format_of(options.lcd_path) == PictureFormat::PNG
                                  ? pictures::png_bytes(grid, options.lcd_scale)
                                  : pictures::pbm_bytes(grid);
    // The scale is bounded well inside what a PNG picture may hold; an
    // empty picture would still be no picture.
    if (bytes.empty()) {
        error = options.lcd->argument + ": the picture cannot be made at scale " + std::to_string(options.lcd_scale);
        return false;
    }
    if (const std::optional<FileFailure> failure = write_whole_file(options.lcd_path, bytes)) {
        error = options.lcd->argument + ": " + describe_failure(*failure, options.lcd->value, "picture");
        return false;
    }
    return true;
}

// Meant to be asked before the picture is written, as writing would destroy the input. The inputs
// are tried in the order program, listings, expected pictures, and the first match is the one
// named.
bool lcd_overwrites_an_input(const Options& options, std::string& error) {
    if (!options.lcd) return false;
    std::vector<std::pair<std::string, std::string>> inputs{{options.program, "the program"}};
    for (const std::string& path : options.map_files) inputs.emplace_back(path, "the listing");
    for (const FileCheck& check : options.expect_lcds) inputs.emplace_back(check.path, "the picture of --expect-lcd");
    for (const auto& [path, what] : inputs) {
        if (!same_file(options.lcd_path, path)) continue;
        error = options.lcd->argument + ": the picture would overwrite " + what + " " + path;
        return true;
    }
    return false;
}

bool read_expected_picture(const FileCheck& check, const models::Model& model, ExpectedPicture& out,
                           std::string& error) {
    const std::string argument = "--expect-lcd " + check.written;
    std::string bytes;
    if (const std::optional<FileFailure> failure = read_whole_file(check.path, bytes)) {
        error = argument + ": " + describe_failure(*failure, check.written, "picture");
        return false;
    }
    // Only the dimensions of this grid are used: they are what the picture must have.
    const Grid blank = models::blank_grid(model);
    std::string reason;
    // The PNG reader is told the LCD's size, but the PBM reader is not, so a PBM picture of
    // another size is caught only by the comparison below.
    std::optional<Grid> grid = picture_format_of(check.path) == PictureFormat::PNG
                                   ? pictures::read_png(bytes, blank.width, blank.height, reason)
                                   : pictures::read_pbm(bytes, reason);
    if (!grid) {
        error = argument + ": " + reason;
        return false;
    }
    if (grid->width != blank.width || grid->height != blank.height) {
        error = argument + ": the picture is " + std::to_string(grid->width) + " x " + std::to_string(grid->height) +
                " dots, the LCD of the " + models::machine_name(model) + " " + std::to_string(blank.width) + " x " +
                std::to_string(blank.height);
        return false;
    }
    out.grid = std::move(*grid);
    // This keeps the address of check, not a copy, so check must outlive out: lcd_failure reads
    // the written path through it. On failure out is left untouched.
    out.source = &check;
    return true;
}

bool check_symbol_names(const SymbolsCheck& check, const models::Model& model, std::string& error) {
    for (const std::string& name : check.names) {
        // Only the given name is raised to upper case, so "run" finds a symbol stored as "RUN",
        // but a symbol stored in lower case would never match.
        const std::string wanted = upper_text(name);
        const bool known = std::any_of(model.symbols.begin(), model.symbols.end(),
                                       [&](const models::Symbol& symbol) { return symbol.name == wanted; });
        if (known) continue;
        // The list of valid names is built only for the first unknown one, which ends the check.
        std::string names;
        for (const models::Symbol& symbol : model.symbols) {
            if (!names.empty()) names += ' ';
            names += symbol.name;
        }
        error = check.argument + ": the " + models::machine_name(model) + " has no symbol " + name + " (its symbols: " +
                names + ")";
        return false;
    }
    return true;
}

std::string lcd_failure(const ExpectedPicture& expected, const models::Model& model, const cpu::Machine& machine) {
    // Both grids have the LCD's size here when expected came from read_expected_picture, which
    // refuses other sizes.
    const pictures::Difference difference = pictures::compare(expected.grid, shown_grid(model, machine));
    if (difference.count == 0) return {};
    std::string out = "expected lcd " + expected.source->written + ": ";
    const std::string at = "x=" + std::to_string(difference.first_x) + " y=" + std::to_string(difference.first_y);
    if (difference.count == 1) out += "1 dot differs, at " + at;
    else out += std::to_string(difference.count) + " dots differ, the first at " + at;
    return out;
}

std::string symbols_failure(const SymbolsCheck& check, const models::Model& model, const cpu::Machine& machine) {
    const std::vector<std::string_view> lit = models::lit_symbols(model, machine.memory.bytes(), machine.out_c);
    // The expected names in the model's order, as lit_symbols gives them
    // (a model names each symbol once).
    std::vector<std::string_view> wanted;
    // Walking the model's symbols instead of the given names puts wanted in the order of lit and
    // drops repeats, so names given as B,A,A become A,B when the model lists A first. A name the
    // model lacks would vanish here unreported, which is why check_symbol_names has to refuse it
    // beforehand.
    for (const models::Symbol& symbol : model.symbols) {
        const bool named = std::any_of(check.names.begin(), check.names.end(),
                                       [&](const std::string& name) { return upper_text(name) == symbol.name; });
        if (named) wanted.push_back(symbol.name);
    }
    // The lists must match exactly: a lit symbol that was not named fails the check just as a
    // missing one does, and naming none expects none to be lit.
    if (wanted == lit) return {};
    return "expected symbols " + symbol_list(wanted) + " got " + symbol_list(lit);
}

}  // namespace kestrive::sim
