/*
 * Takes an object text through disassembly and reassembly, and reports the first fault as text, an
 * empty text meaning success. check_round_trip reads and disassembles the object once, then for
 * each output format has the source assembled to a PROG file in dir and compares that file with
 * what format_object makes of the contiguous image. The HEX pass also checks the listing against
 * the source. All passes write PROG.ASM in the same directory, so two checks must not share one at
 * the same time.
 */
#include "round_trip.h"

#include <fstream>
#include <sstream>

#include "objects/object_file.h"
#include "run_program.h"
#include "run/command_line.h"
#include "isa/isa.h"

namespace kestrive::testing {

namespace {

// These 13 bytes must match the end of a formatted HEX object: object_text cuts them off by
// length, without comparing them.
constexpr std::string_view EOF_RECORD = ":00000001FF\r\n";

// A file that cannot be opened gives an empty text and no exception, so a missing object or
// listing shows up as a difference in the caller.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string extension_of(ObjectFormat format) {
    switch (format) {
    case ObjectFormat::DMP: return ".dmp";
    case ObjectFormat::PBF: return ".pbf";
    case ObjectFormat::HEX: return ".hex";
    case ObjectFormat::BIN: return ".bin";
    }
    return "";
}

std::string formatted(ObjectFormat format, std::uint16_t load, const std::vector<std::uint8_t>& bytes,
                      std::optional<std::uint16_t> exec) {
    ObjectLayout layout;
    layout.load_address = load;
    layout.location_counter = static_cast<std::uint16_t>(load + bytes.size());
    layout.exec_address = exec.value_or(0);
    layout.start_seen = exec.has_value();
    return format_object(format, bytes, layout, exec ? "PROG.EXE" : "PROG.BIN");
}

// The lines of a source (LF) or a listing (CR LF).
std::vector<std::string> split_lines(const std::string& text) {
    // lines_of cuts at LF only, so a listing line still ends in CR here. If it stayed, no entry's
    // source column would equal its source line.
    std::vector<std::string> lines = lines_of(text);
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

// An entry starts with five digits and a colon, as in "00012:". The minimum of 29 characters keeps
// the fixed columns that check_listing cuts out within the line; an entry of exactly 29 has an
// empty source column, which matches an empty source line.
bool is_entry_line(const std::string& line) {
    if (line.size() < 29 || line[5] != ':') return false;
    for (std::size_t i = 0; i < 5; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
    }
    return true;
}

// The listing against the source: entry k shows source line k in its
// source column, and an instruction's entry shows the cycle text of the
// row that its first byte cell names.
std::string check_listing(const std::string& listing, const std::string& source) {
    const std::vector<std::string> source_lines = split_lines(source);
    std::vector<std::string> entries;
    for (const std::string& line : split_lines(listing)) {
        if (is_entry_line(line)) entries.push_back(line);
    }
    // One entry per line, and one for the end of the source.
    if (entries.size() != source_lines.size() + 1) {
        return "listing has " + std::to_string(entries.size()) + " entries for " +
               std::to_string(source_lines.size()) + " source lines";
    }
    for (std::size_t k = 0; k < source_lines.size(); ++k) {
        const std::string& entry = entries[k];
        if (entry.substr(29) != source_lines[k]) {
            return "listing entry " + std::to_string(k + 1) + " shows '" + entry.substr(29) + "' for '" +
                   source_lines[k] + "'";
        }
        // The mnemonic starts at column 13 of a source line, and five characters are enough to
        // tell START. Lines that get past the test below are taken as instructions: their entry
        // needs a hex byte at column 12, because std::stoi throws when it finds no digits.
        const std::string mnemonic = source_lines[k].size() > 13 ? source_lines[k].substr(13, 5) : "";
        if (mnemonic.starts_with("DB ") || mnemonic.starts_with("DW ") || mnemonic.starts_with("ORG ") ||
            mnemonic.starts_with("START")) {
            continue;
        }
        const int opcode = std::stoi(entry.substr(12, 2), nullptr, 16);
        // The lookup goes by byte and not by a row's base opcode, since some instructions carry
        // operand bits inside the opcode byte. A negative row marks a byte that has none.
        const std::int16_t row = OPCODE_ROW_OF_BYTE[static_cast<std::size_t>(opcode)];
        if (row < 0) return "listing entry " + std::to_string(k + 1) + " is an instruction without a row";
        // The cycle column is seven characters wide and padded with blanks, which the table's text
        // is compared without.
        std::string cycles = entry.substr(22, 7);
        while (!cycles.empty() && cycles.back() == ' ') cycles.pop_back();
        const std::string_view want = CYCLE_TEXT[OPCODE_TABLE[static_cast<std::size_t>(row)].cycle_index];
        if (cycles != want) {
            return "listing entry " + std::to_string(k + 1) + " shows cycles '" + cycles + "', the table has '" +
                   std::string(want) + "'";
        }
    }
    return "";
}

}  // namespace

std::string object_text(ObjectFormat format, const std::vector<ObjectSegment>& runs,
                        std::optional<std::uint16_t> exec) {
    // Without runs, a HEX object is still the closing record and the end mark, while the other
    // formats give an empty text.
    if (runs.empty()) return format == ObjectFormat::HEX ? std::string(EOF_RECORD) + '\x1A' : "";
    if (format == ObjectFormat::PBF || format == ObjectFormat::BIN) {
        return formatted(format, runs.front().address, runs.front().bytes, exec);
    }
    std::string text;
    for (const ObjectSegment& run : runs) {
        std::string part = formatted(format, run.address, run.bytes, exec);
        // Each part is a complete object with its own ending. The mark has to go first, so that
        // the 13 characters then cut from a HEX part are its closing record; both are added back
        // once, after the last run.
        part.pop_back();  // the end-of-text mark
        if (format == ObjectFormat::HEX) part.resize(part.size() - EOF_RECORD.size());
        text += part;
    }
    if (format == ObjectFormat::HEX) text += EOF_RECORD;
    return text + '\x1A';
}

ContiguousImage contiguous_image(const std::vector<ObjectSegment>& runs) {
    ContiguousImage image;
    if (runs.empty()) return image;
    // This relies on runs sorted by address. Runs of 10 hex bytes at 0000 and at FFF0 wrap: the
    // image loads at FFF0, the run at 0000 gets offset 0010, and the image is 20 hex bytes long.
    const bool wraps = runs.size() > 1 && runs.front().address == 0 && runs.back().end() == 0x10000;
    image.load_address = wraps ? runs.back().address : runs.front().address;
    for (const ObjectSegment& run : runs) {
        // The difference can be negative; the cast takes it modulo 64 KB, which gives the distance
        // the location counter travels from the load address.
        const std::size_t offset = static_cast<std::uint16_t>(run.address - image.load_address);
        // The image only ever grows. In the wrapped case the last run has offset 0, and an
        // unconditional resize would cut off the runs already copied.
        if (image.bytes.size() < offset + run.bytes.size()) image.bytes.resize(offset + run.bytes.size(), 0);
        std::copy(run.bytes.begin(), run.bytes.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return image;
}

int assemble_in_process(const std::filesystem::path& dir, const std::string& source, ObjectFormat format,
                        std::string* console) {
    const std::filesystem::path path = dir / "PROG.ASM";
    {
        // The inner block closes the stream, so the whole source is on disk before the assembler
        // opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << source;
    }
    // Indexed by the numeric value of ObjectFormat, so the order here must follow that of the
    // enum. The null entry stands for the format that needs no switch.
    static constexpr const char* SWITCHES[] = {nullptr, "/p", "/hex", "/b"};
    const std::string source_path = path.string();
    // The array holds bare pointers, so source_path must stay alive until kestrive_main returns.
    // The closing null is left out of the count, as for a real main.
    std::vector<const char*> argv = {"kestrive", source_path.c_str()};
    if (const char* sw = SWITCHES[static_cast<int>(format)]) argv.push_back(sw);
    argv.push_back(nullptr);
    std::ostringstream out;
    const int status = kestrive_main(static_cast<int>(argv.size() - 1), argv.data(), out, out);
    if (console != nullptr) *console = out.str();
    return status;
}

std::string check_round_trip(const std::filesystem::path& dir, ObjectFormat format, const std::string& text,
                             std::uint16_t load, const DisassemblyOptions& extra, bool every_format) {
    const ObjectReadResult object = read_object(format, text, load);
    if (!object.ok()) return "the object is refused: " + object.error->message;
    DisassemblyOptions options = extra;
    // The object's own start address replaces whatever extra held.
    options.start_address = start_address_of(object);
    const DisassemblyResult result = disassemble(object.segments, options);
    if (!result.ok()) return "the disassembler refuses: " + result.error;

    const ContiguousImage image = contiguous_image(object.segments);
    // HEX has to come first: without every_format the loop ends at the next format.
    for (ObjectFormat out_format : {ObjectFormat::HEX, ObjectFormat::DMP, ObjectFormat::PBF, ObjectFormat::BIN}) {
        if (!every_format && out_format != ObjectFormat::HEX) break;
        const std::filesystem::path object_path = dir / ("PROG" + extension_of(out_format));
        // An object left by an earlier run could otherwise pass for the output of this one.
        std::filesystem::remove(object_path);
        std::string console;
        const int status = assemble_in_process(dir, result.source, out_format, &console);
        if (status != 0) return "kestrive fails on the source:\n" + console + "\nsource:\n" + result.source;
        // An empty image must leave no object file at all, and its listing is not checked.
        if (image.bytes.empty()) {
            if (std::filesystem::exists(object_path)) return "an object for an empty image";
            continue;
        }
        ObjectLayout layout;
        layout.load_address = image.load_address;
        // The counter wraps at 64 KB like the assembler's addresses: 20 hex bytes loaded at FFF0
        // leave it at 0010.
        layout.location_counter = static_cast<std::uint16_t>(image.load_address + image.bytes.size());
        layout.exec_address = options.start_address.value_or(0);
        layout.start_seen = options.start_address.has_value();
        const std::string want =
            format_object(out_format, image.bytes, layout, options.start_address ? "PROG.EXE" : "PROG.BIN");
        if (slurp(object_path) != want) {
            return "the " + extension_of(out_format) + " object differs; source:\n" + result.source;
        }
        // One listing check is enough, as each pass assembles the same source and the HEX pass is
        // part of both modes.
        if (out_format == ObjectFormat::HEX) {
            if (std::string fault = check_listing(slurp(dir / "PROG.lst"), result.source); !fault.empty()) {
                return fault + "\nsource:\n" + result.source;
            }
        }
    }
    return "";
}

}  // namespace kestrive::testing
