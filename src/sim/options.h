// The command line of kestrive-sim: arguments (with @FILE argument files
// expanded) turned into the options of one run. Values stay as written
// until the program is loaded, since a VALUE may be a name of its map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrive::sim {

// The registers --set and --expect name, and what --expect also checks:
// the two counters and the stop reason.
enum class Register : std::uint8_t { A, B, I, J, K, L, M, N, X, Y, P, Q, R, DP, PC, C, Z, STEPS, CYCLES, STOP };

// The register a name stands for (letter case ignored), if any.
std::optional<Register> find_register(std::string_view name);
// The register's name as the output writes it.
std::string_view register_name(Register reg);

// Where an argument was written: a line of an argument file (the file's
// path as it was opened, lines counted from 1), or the command line itself
// (file empty). Messages about an argument from a file name that line.
struct Origin {
    std::string file;
    std::size_t line = 0;

    bool in_file() const { return !file.empty(); }
};

// One command-line argument and the directory part of the argument file it
// came from ("dir/", empty on the command line itself and for a file in the
// working directory); a relative path in an argument file is taken from
// that directory.
struct Argument {
    std::string text;
    std::string directory;
    Origin origin{};
};

// NAME=VALUE of --set and --expect.
struct Assignment {
    Register reg = Register::A;
    std::string value;
    std::string argument;  // the whole argument, for messages
    std::size_t order = 0;  // position among the checks, for --expect
    Origin origin{};  // where the value was written
};

// ADDR=HEX of --poke, --iram, --expect-mem and --expect-iram.
struct ByteRun {
    std::string address;
    std::vector<std::uint8_t> bytes;
    std::string argument;
    std::size_t order = 0;  // position among the checks, for --expect-mem and --expect-iram
    Origin origin{};
};

// A VALUE by itself (--load, --entry, --stub, --in-a, ...).
struct ValueArgument {
    std::string value;
    std::string argument;
    Origin origin{};
};

// VALUE[:REG=VALUE,...] of --stub: the address, and the registers and
// flags the stub sets when it returns.
struct StubRequest : ValueArgument {
    std::vector<Assignment> results;
};

// VALUE:LEN of --dump.
struct DumpRequest {
    std::string address;
    std::string length;
    std::string argument;
    Origin origin{};
};

// A file a check reads: --expect-lcd FILE.
struct FileCheck {
    std::string path;  // as opened: relative to the argument file that named it
    std::string written;  // as written, for messages
    std::size_t order = 0;
    Origin origin{};
};

// NAME,NAME of --expect-symbols (none when empty).
struct SymbolsCheck {
    std::vector<std::string> names;
    std::string argument;
    std::size_t order = 0;
    Origin origin{};
};

inline constexpr std::uint64_t DEFAULT_CYCLE_LIMIT = 100'000'000;
inline constexpr int DEFAULT_LCD_SCALE = 4;
inline constexpr int MAX_LCD_SCALE = 64;

struct Options {
    // --help (or -h) and --version: the run shows the text and does
    // nothing else.
    bool help = false;
    bool version = false;
    std::string program;
    Origin program_origin{};
    std::optional<ValueArgument> load;
    // --set and --entry in the order given; --entry is an assignment to PC.
    std::vector<Assignment> sets;
    std::vector<ByteRun> pokes;
    std::vector<ByteRun> irams;
    std::vector<StubRequest> stubs;
    std::vector<ValueArgument> breaks;
    std::optional<ValueArgument> in_a;
    std::optional<ValueArgument> in_b;
    std::optional<ValueArgument> test_byte;
    std::optional<ValueArgument> xin;
    bool flat = false;
    bool trace = false;
    bool state = false;
    // --debug: commands from standard input instead of a plain run.
    bool debug = false;
    std::uint64_t max_steps = UINT64_MAX;
    std::uint64_t max_cycles = DEFAULT_CYCLE_LIMIT;
    std::vector<DumpRequest> dumps;
    std::vector<Assignment> expects;
    std::vector<ByteRun> expect_mems;
    std::vector<ByteRun> expect_irams;
    // --model: the machine whose memory map the run uses and whose LCD the
    // picture options show; its name as written.
    std::optional<ValueArgument> model;
    // --lcd FILE (.pbm or .png), written after the run, at --lcd-scale.
    std::optional<ValueArgument> lcd;
    std::string lcd_path;
    int lcd_scale = DEFAULT_LCD_SCALE;
    bool show_lcd = false;
    std::vector<FileCheck> expect_lcds;
    std::vector<SymbolsCheck> expect_symbols;
    // --map FILE.lst in the order given: listings whose maps give names.
    std::vector<std::string> map_files;
    // NAME=VALUE definitions for the assembly of a source, in order.
    std::vector<std::string> definitions;
};

// Expands @FILE arguments (one argument a line, blank lines and lines
// starting with # skipped; "--option value" on one line is two arguments;
// " #" after a blank and outside quotes starts a comment to the end of the
// line). Each argument keeps the file and line it came from. Returns false
// with a one-line message in error when a file cannot be read or files
// nest too deeply; where, when given, is then set to the @FILE line that
// named the file (left empty for an @FILE of the command line).
bool expand_arguments(const std::vector<std::string>& raw, std::vector<Argument>& expanded, std::string& error,
                      Origin* where = nullptr);

// Parses expanded arguments; an option that takes a value may also be
// written --option=VALUE. Returns false with a one-line message in error
// for an unknown option, a missing or malformed value, or a missing or
// second PROGRAM; where, when given, is set to the origin of the argument
// at fault. --help or --version ends the parsing with help or version set;
// no PROGRAM is needed then.
bool parse_options(const std::vector<Argument>& arguments, Options& options, std::string& error,
                   Origin* where = nullptr);

// The text of a value in a message about an argument from origin: as
// written, in quotes, when it comes from an argument file; as given
// otherwise.
std::string quoted_value(const Origin& origin, std::string_view text);

// Whether text is written as a decimal number (digits only), so that a
// message about it writes numbers in decimal too.
bool written_in_decimal(std::string_view text);

// The picture files of --lcd and --expect-lcd, by their extension (letter
// case ignored).
enum class PictureFormat : std::uint8_t { PBM, PNG };
std::optional<PictureFormat> picture_format_of(std::string_view path);

// The synopsis and every option with a line on what it does, for --help.
std::string help_text();

// A decimal count of any size; values past the 64-bit range saturate.
std::optional<std::uint64_t> parse_count(std::string_view text);

// Pairs of hex digits, at least one pair.
std::optional<std::vector<std::uint8_t>> parse_hex_bytes(std::string_view text);

}  // namespace kestrive::sim
