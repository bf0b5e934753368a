/*
 * Turns the words of a command line into an Options value in two passes that must run in order.
 * expand_arguments first replaces each @FILE by the arguments its lines hold, tagging them with
 * the file's directory and line; parse_options then walks the flat list, and would take an @FILE
 * left in it for the program. Values that may be assembler expressions, such as addresses and
 * register contents, are kept as text, while hex bytes, counts, register names, model names and
 * picture extensions are checked at once. A failure stops the pass, returns false with one message
 * in error and, if where is not null, the origin of the argument at fault.
 */
#include "sim/options.h"

#include <array>
#include <sstream>

#include "base/files.h"
#include "base/option_table.h"
#include "base/paths.h"
#include "models/model.h"

namespace kestrive::sim {

namespace {

// One row of the table that find_register and register_name search in opposite directions. The
// name is a view, so it has to point at text that lives as long as the table, as a string literal
// does.
struct RegisterName {
    std::string_view name;
    Register reg;
};

// Names stand in capitals because find_register raises its input to capitals before comparing; a
// row in lower case would not be found. Each register has one row, so a name and its register lead
// to each other without ambiguity.
constexpr std::array<RegisterName, 20> REGISTER_NAMES = {{
    {"A", Register::A},         {"B", Register::B},          {"I", Register::I},   {"J", Register::J},
    {"K", Register::K},         {"L", Register::L},          {"M", Register::M},   {"N", Register::N},
    {"X", Register::X},         {"Y", Register::Y},          {"P", Register::P},   {"Q", Register::Q},
    {"R", Register::R},         {"DP", Register::DP},        {"PC", Register::PC}, {"C", Register::C},
    {"Z", Register::Z},         {"STEPS", Register::STEPS}, {"CYCLES", Register::CYCLES},
    {"STOP", Register::STOP},
}};

// Argument files may name further argument files, up to this depth; a file
// that names itself ends here too.
constexpr int MAX_ARGUMENT_FILE_DEPTH = 16;

// Changes the ASCII letters a to z only, whatever the locale; other characters come back as they
// are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A carriage return is left out on purpose of the caller's needs: it counts as the end of a line
// in trim, not as a gap that splits an option from its value or starts a comment.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Also strips carriage returns, since std::getline removes only the line feed and a file with CRLF
// line ends would otherwise leave one on each last word. The result is a view into the caller's
// text and is valid only as long as that text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A path written in an argument file, taken from that file's directory
// (its directory part, separator included) unless it is absolute.
std::string in_directory(const std::string& directory, const std::string& path) {
    // An empty directory marks an argument from the command line, whose path stays relative to the
    // working directory. The join is plain concatenation, which is why directory must end in its
    // separator: "cfg/" and "a.asm" give "cfg/a.asm".
    if (directory.empty() || path.empty() || path.front() == '/' || path.front() == '\\') return path;
    return directory + path;
}

// The line without its comment: " #" (a blank, then #) outside quotes
// starts one. A ' or " opens a quoted part, as in a character constant,
// that the same character closes; one left open runs to the end of the
// line. A # that follows no blank is part of the text.
std::string_view without_comment(std::string_view line) {
    // Holds the quote character that is open, or a null character outside quotes. In --break '#' ;
    // the # follows a quote, not a blank, and is inside quotes as well, so it stays.
    char quote = '\0';
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != '\0') {
            if (c == quote) quote = '\0';
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '#' && i > 0 && is_blank(line[i - 1])) {
            // The blank before the # stays in the result, so the caller trims again.
            return line.substr(0, i);
        }
    }
    return line;
}

// named_at is the @FILE line that named path, or the command line.
bool expand_file(const std::string& path, const Origin& named_at, int depth, std::vector<Argument>& expanded,
                 std::string& error, Origin* where) {
    // Blames the line that named this file, not a line inside it, because the failures reported
    // here concern the file as a whole. A nested call sets where itself, so the outer calls just
    // pass its false on.
    const auto refuse = [&](std::string message) {
        error = std::move(message);
        if (where != nullptr) *where = named_at;
        return false;
    };
    // Checked before the file is opened, so a cycle ends with this message instead of endless
    // recursion. The command line's files have depth 1; depth 16 is still read and 17 is refused.
    if (depth > MAX_ARGUMENT_FILE_DEPTH) return refuse("argument files nested too deeply at @" + path);
    std::string text;
    if (const std::optional<FileFailure> failure = read_whole_file(path, text))
        return refuse(describe_failure(*failure, path, "argument file"));
    // Each argument from this file carries this directory, so that parse_options can resolve a
    // relative path against the file that wrote it.
    const std::string directory = directory_part(path);
    std::istringstream lines(text);
    std::string raw_line;
    std::size_t line_number = 0;
    while (std::getline(lines, raw_line)) {
        // The number goes up for every line read, blank and comment lines included, so that it
        // matches what an editor shows.
        const Origin origin{path, ++line_number};
        std::string_view line = trim(raw_line);
        // A line that starts with # has no blank before it, so without_comment would keep it; it
        // has to be dropped here. This also ensures that the line still has its first character
        // after the comment is cut, which line.front() below relies on.
        if (line.empty() || line.front() == '#') continue;
        line = trim(without_comment(line));
        if (line.front() == '@') {
            // The nested file's arguments are appended at this point, between those of the lines
            // before and after, so the order is as if its text stood here. Its path is taken from
            // this file's directory.
            if (!expand_file(in_directory(directory, std::string(line.substr(1))), origin, depth + 1, expanded, error,
                             where))
                return false;
            continue;
        }
        // "--option value" on one line: the option, then its value.
        std::size_t blank = std::string_view::npos;
        // Only a line that begins with - is split, so a program path with blanks in it stays one
        // argument without quoting.
        if (line.front() == '-') {
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (is_blank(line[i])) {
                    blank = i;
                    break;
                }
            }
        }
        // The cut is at the first blank only, and the rest is one value with its inner blanks:
        // "--poke  BUF + 8=00FF" becomes "--poke" and "BUF + 8=00FF". Quotes are not removed,
        // since they may belong to a character constant. Both parts share one origin.
        if (blank != std::string_view::npos) {
            expanded.push_back({std::string(line.substr(0, blank)), directory, origin});
            expanded.push_back({std::string(trim(line.substr(blank))), directory, origin});
        } else {
            expanded.push_back({std::string(line), directory, origin});
        }
    }
    return true;
}

// Ties a row of OPTION_NAMES to its case in parse_options. The switch there has no default, so a
// kind that gets a row but no case is accepted and then does nothing.
enum class Kind : std::uint8_t {
    LOAD, ENTRY, FLAT, STUB, SET, IRAM, POKE, IN_A, IN_B, TEST_BYTE, XIN, STEPS, CYCLES, TRACE, STATE, DUMP,
    EXPECT, EXPECT_MEM, EXPECT_IRAM, BREAK, DEBUG, MAP, DEFINE, MODEL, LCD, LCD_SCALE, SHOW_LCD, EXPECT_LCD,
    EXPECT_SYMBOLS,
};

using OptionName = OptionRow<Kind>;

// The third column says whether the option takes a value; parse_options uses it both to fetch one
// and to refuse one that is not wanted. The same table feeds the help, so the parser and the help
// cannot disagree on the names. The array's size has to grow with each new row.
constexpr std::array<OptionName, 29> OPTION_NAMES = {{
    {"--load", Kind::LOAD, true, "ADDR", "the load address of a .bin program, which requires it"},
    {"--entry", Kind::ENTRY, true, "VALUE", "the address at which the run starts (--set PC=VALUE)"},
    {"--flat", Kind::FLAT, false, "", "all 64 KB is RAM: reaching 0000 to 1FFF does not stop the run"},
    {"--stub", Kind::STUB, true, "VALUE",
     "reaching the address returns at once, as an RTN there would (VALUE:A=5,C=1 sets A, C too)"},
    {"--break", Kind::BREAK, true, "VALUE", "stops the run before the instruction at the address (repeatable)"},
    {"--set", Kind::SET, true, "NAME=VALUE", "sets a register before the run"},
    {"--iram", Kind::IRAM, true, "ADDR=HEX", "writes bytes into internal RAM (00 to 5F) before the run"},
    {"--poke", Kind::POKE, true, "VALUE=HEX", "writes bytes into memory, over the program, before the run"},
    {"--in-a", Kind::IN_A, true, "VALUE", "the byte that INA reads (default 00)"},
    {"--in-b", Kind::IN_B, true, "VALUE", "the byte that INB reads (default 00)"},
    {"--test-byte", Kind::TEST_BYTE, true, "VALUE", "the byte that TEST tests (default 00)"},
    {"--xin", Kind::XIN, true, "0|1", "the level of Xin that CUP and CDN wait on (default 0)"},
    {"--steps", Kind::STEPS, true, "N", "stops after N instructions"},
    {"--cycles", Kind::CYCLES, true, "N", "stops once N cycles are reached (default 100000000)"},
    {"--trace", Kind::TRACE, false, "", "writes one line for every instruction run"},
    {"--state", Kind::STATE, false, "", "writes the whole state block at the end, not only the stop line"},
    {"--dump", Kind::DUMP, true, "VALUE:LEN", "writes LEN bytes of memory from VALUE at the end, 16 a line"},
    {"--expect", Kind::EXPECT, true, "NAME=VALUE", "checks a register, steps or cycles at the end"},
    {"--expect-mem", Kind::EXPECT_MEM, true, "VALUE=HEX", "checks bytes of memory at the end"},
    {"--expect-iram", Kind::EXPECT_IRAM, true, "ADDR=HEX", "checks bytes of internal RAM at the end"},
    {"--model", Kind::MODEL, true, "MODEL",
     "runs on a pocket computer's memory map: 1245 to 1421 (see MODELS in the manual)"},
    {"--lcd", Kind::LCD, true, "FILE", "writes the model's LCD after the run as a picture, FILE.pbm or FILE.png"},
    {"--lcd-scale", Kind::LCD_SCALE, true, "N", "pixels per dot of a .png picture, 1 to 64 (default 4)"},
    {"--show-lcd", Kind::SHOW_LCD, false, "", "writes the model's LCD as text and its lit symbols at the end"},
    {"--expect-lcd", Kind::EXPECT_LCD, true, "FILE", "checks the LCD against a picture, .pbm or a .png of --lcd"},
    {"--expect-symbols", Kind::EXPECT_SYMBOLS, true, "NAMES", "checks which LCD symbols are lit: NAME,NAME (empty: none)"},
    {"--map", Kind::MAP, true, "FILE.lst", "takes names from the map of a listing that kestrive wrote"},
    {"--define", Kind::DEFINE, true, "NAME=VALUE", "defines NAME for the assembly of a source, as kestrive NAME=VALUE"},
    {"--debug", Kind::DEBUG, false, "", "runs commands from standard input: step, break, show (help lists them)"},
}};

// A NAME=VALUE argument: an "=" after a name that holds no "/", "\" or
// "." (so that no path is taken for one) and does not begin with "-".
bool is_definition(std::string_view text) {
    // The first = decides, and only the text before it is tested. "BUF=a/b" is a definition, and
    // so is "a=b.asm"; a program of that name has to be given as "./a=b.asm", whose part before
    // the = holds a slash. Empty text has no = and returns before front() is called.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || text.front() == '-' || text.front() == '@') return false;
    return text.substr(0, equals).find_first_of("/\\.") == std::string_view::npos;
}

// The options that ask for the help or the version instead of a run.
bool asks_for_help(std::string_view text) { return text == "--help" || text == "-h"; }
// Tested, like the help, before definitions and the option table, in which neither has a row.
bool asks_for_version(std::string_view text) { return text == "--version"; }

// Used for the table's rows and for the lines added by hand in help_text, so that both get the
// same width.
constexpr std::size_t HELP_OPTION_WIDTH = 24;

// NAME=VALUE with a known register name. argument is the whole argument as
// written, for messages.
bool parse_assignment(std::string_view option, const std::string& argument, const std::string& text,
                      const Origin& origin, Assignment& out, std::string& error) {
    // The first = splits, because a register name holds none; the value may then contain further
    // ones. Both sides must be non-empty.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        error = argument + ": expected NAME=VALUE";
        return false;
    }
    const std::string_view name = std::string_view(text).substr(0, equals);
    const std::optional<Register> reg = find_register(name);
    if (!reg) {
        error = argument + ": unknown register " + std::string(name);
        return false;
    }
    // These three are results of a run, not state that could be set before it, so --set and the
    // register list of --stub may not name them.
    if ((*reg == Register::STEPS || *reg == Register::CYCLES || *reg == Register::STOP) && option != "--expect") {
        error = argument + ": " + std::string(register_name(*reg)) + " can only be checked with --expect";
        return false;
    }
    // out is filled only after all the checks, so a refused argument leaves it unchanged. The
    // value stays unevaluated text.
    out.reg = *reg;
    out.value = text.substr(equals + 1);
    out.argument = argument;
    out.origin = origin;
    return true;
}

// ADDR=HEX.
bool parse_byte_run(const std::string& argument, const std::string& text, const Origin& origin, ByteRun& out,
                    std::string& error) {
    // The last = splits here, unlike in parse_assignment: hex digits hold none, while the address
    // is an expression that may quote one. "'='=41" gives the address "'='" and the byte 41.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) {
        error = argument + ": expected ADDRESS=HEX";
        return false;
    }
    const std::string_view hex = std::string_view(text).substr(equals + 1);
    // Also empty for a missing right side, so "4000=" is refused with the message below.
    std::optional<std::vector<std::uint8_t>> bytes = parse_hex_bytes(hex);
    if (!bytes) {
        error = argument + ": " + quoted_value(origin, hex) + " is not pairs of hex digits";
        return false;
    }
    out.address = text.substr(0, equals);
    out.bytes = std::move(*bytes);
    out.argument = argument;
    out.origin = origin;
    return true;
}

// The first separator outside quotes: a VALUE is an expression of the
// assembler, which has no ":" or "," of its own but may quote one ("':'").
std::size_t find_separator(std::string_view text, char separator, std::size_t from = 0) {
    // Scanning begins outside quotes, so from must not lie inside a quoted part. parse_stub keeps
    // to this by continuing right after a separator that was itself found outside quotes.
    char quote = '\0';
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != '\0') {
            if (c == quote) quote = '\0';
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == separator) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Splits ADDRESS:LENGTH at the first colon outside quotes and keeps both sides as text; only their
// presence is checked. "':':16" yields the address "':'" and the length "16".
bool parse_dump(const std::string& argument, const std::string& text, const Origin& origin, DumpRequest& out,
                std::string& error) {
    const std::size_t colon = find_separator(text, ':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        error = argument + ": expected ADDRESS:LENGTH";
        return false;
    }
    out.address = text.substr(0, colon);
    out.length = text.substr(colon + 1);
    out.argument = argument;
    out.origin = origin;
    return true;
}

// VALUE, or VALUE:REG=VALUE,... with the names of --set.
bool parse_stub(const std::string& argument, const std::string& text, const Origin& origin, StubRequest& out,
                std::string& error) {
    out.argument = argument;
    out.origin = origin;
    const std::size_t colon = find_separator(text, ':');
    // Without a colon, substr gets npos as its length and takes the whole text, which is then the
    // address alone.
    out.value = text.substr(0, colon);
    if (colon == std::string::npos) return true;
    if (colon == 0 || colon + 1 == text.size()) {
        error = argument + ": expected VALUE or VALUE:REG=VALUE,...";
        return false;
    }
    // For "$4000:A=5,C=1" the colon is at 5, so the first item runs from 6 to the comma at 9 and
    // is "A=5"; the next starts at 10 and, with no comma left, is "C=1" and ends the loop. A
    // trailing comma gives an empty item, which parse_assignment refuses.
    for (std::size_t start = colon + 1;;) {
        const std::size_t comma = find_separator(text, ',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Assignment result;
        if (!parse_assignment("--stub", argument, item, origin, result, error)) return false;
        out.results.push_back(std::move(result));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

// Ignores the case of ASCII letters, so "dp" and "DP" both give Register::DP. An unknown or empty
// name gives no value, and the caller words the message.
std::optional<Register> find_register(std::string_view name) {
    std::string upper_name;
    for (char c : name) upper_name += upper(c);
    for (const RegisterName& entry : REGISTER_NAMES) {
        if (entry.name == upper_name) return entry.reg;
    }
    return std::nullopt;
}

// The spelling for messages and output, which for three entries differs from the table's.
// find_register still accepts it, as it ignores case.
std::string_view register_name(Register reg) {
    for (const RegisterName& entry : REGISTER_NAMES) {
        if (entry.reg != reg) continue;
        // The counters and the reason are written as in the stop line.
        if (reg == Register::STEPS) return "steps";
        if (reg == Register::CYCLES) return "cycles";
        if (reg == Register::STOP) return "stop";
        return entry.name;
    }
    // Reached only for a value that has no row in the table.
    return "?";
}

// Accepts decimal digits only: no sign, blank or prefix. A number too large for 64 bits is not an
// error but becomes UINT64_MAX, so a huge limit acts as the largest one.
std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The bound is tested before multiplying, as unsigned arithmetic would wrap silently. With
        // 1844674407370955161 so far, a 5 still fits and gives exactly UINT64_MAX, while a 6 does
        // not and saturates. Once there, the value exceeds the bound for every further digit and
        // stays.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}

// Two digits make a byte, high digit first, in either case: "0aFF" gives 10 and 255. Empty text,
// an odd number of digits or any other character, blanks included, gives no value rather than a
// partial list.
std::optional<std::vector<std::uint8_t>> parse_hex_bytes(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = upper(c);
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        // The lambda marks a character that is no hex digit with -1, so both halves must be tested
        // before they are combined.
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Puts quotes around a value from an argument file, where it may contain blanks, so that a message
// shows where it begins and ends; one from the command line is left bare.
std::string quoted_value(const Origin& origin, std::string_view text) {
    if (!origin.in_file()) return std::string(text);
    std::string out = "'";
    out += text;
    out += '\'';
    return out;
}

// Tests the spelling alone, without a limit on length: "16384" passes, "$4000", "-1" and empty
// text do not.
bool written_in_decimal(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Judges by the extension alone and does not open the file. No value means that neither picture
// format applies.
std::optional<PictureFormat> picture_format_of(std::string_view path) {
    const std::string extension = lower_extension(path);
    if (extension == ".pbm") return PictureFormat::PBM;
    if (extension == ".png") return PictureFormat::PNG;
    return std::nullopt;
}

// Appends to expanded without clearing it, and a failure leaves the arguments gathered so far in
// place. Command line words are copied whole: comments and "--option value" splitting apply only
// to lines of a file.
bool expand_arguments(const std::vector<std::string>& raw, std::vector<Argument>& expanded, std::string& error,
                      Origin* where) {
    for (const std::string& argument : raw) {
        if (!argument.empty() && argument.front() == '@') {
            if (!expand_file(argument.substr(1), Origin{}, 1, expanded, error, where)) return false;
        } else {
            expanded.push_back({argument, std::string()});
        }
    }
    return true;
}

// Builds the text without printing it. The options come from OPTION_NAMES; @FILE, --help and
// --version are added by hand because they are handled outside that table.
std::string help_text() {
    std::string out =
        "usage: kestrive-sim [OPTION...] PROGRAM\n"
        "       kestrive-sim --help | --version\n"
        "runs PROGRAM, a source (assembled first, as kestrive does) or an object file (.hex or .ihx,\n"
        ".dmp, .pbf, .bin), on a model of the CPU and reports how it stopped; exit status 0 when it\n"
        "returned, halted or reached --steps and every check held\n";
    append_option_lines(out, OPTION_NAMES, HELP_OPTION_WIDTH);
    append_help_line(out, "@FILE", "reads further arguments from FILE, one a line", HELP_OPTION_WIDTH);
    append_help_line(out, "-h, --help", "shows this help", HELP_OPTION_WIDTH);
    append_help_line(out, "--version", "shows the program's name and revision", HELP_OPTION_WIDTH);
    out +=
        "options marked VALUE take a constant ($4000, 0x4000, 16384), a name of the program's map\n"
        "(a source's or a --map listing's) or an expression of the assembler over both (BUF+8);\n"
        "the options that set, write or check may be repeated\n"
        "see man kestrive-sim\n";
    return out;
}

// Expects options with its defaults in place and changes it as it goes, so after a false return it
// may be partly filled. A repeated single-valued option overwrites the earlier one, while the list
// options append.
bool parse_options(const std::vector<Argument>& arguments, Options& options, std::string& error, Origin* where) {
    bool have_program = false;
    // One counter shared by the options that fill the set, byte, LCD and symbol lists. Those lists
    // are separate, so the order stored in each entry is what still tells how they were mixed on
    // the command line.
    std::size_t checks = 0;
    Origin at_fault;
    // Takes its message by value, which makes refuse(error) below work: the text is copied before
    // error is assigned. It reads at_fault when called, so that variable must name the right
    // argument by then.
    const auto refuse = [&](std::string message) {
        error = std::move(message);
        if (where != nullptr) *where = at_fault;
        return false;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& text = arguments[i].text;
        at_fault = arguments[i].origin;
        // The rest is not looked at: the run shows the help or the version.
        if (asks_for_help(text) || asks_for_version(text)) {
            (asks_for_help(text) ? options.help : options.version) = true;
            return true;
        }
        // NAME=VALUE (a NAME without "/", "\" or "."): a definition for the
        // assembler, as kestrive takes it; anything else is the program.
        if (is_definition(text)) {
            options.definitions.push_back(text);
            continue;
        }
        // Whatever is neither a definition nor begins with - is the program, empty text included.
        // Its path is resolved against the directory of the argument file that named it.
        if (text.empty() || text.front() != '-') {
            if (have_program) return refuse("a second program " + text + " (only one PROGRAM may be given)");
            options.program = in_directory(arguments[i].directory, text);
            options.program_origin = arguments[i].origin;
            have_program = true;
            continue;
        }
        std::size_t equals = std::string::npos;
        const OptionName* option = find_option(OPTION_NAMES, text, equals);
        const std::string_view name = std::string_view(text).substr(0, equals);
        if (option == nullptr) return refuse("unknown option " + text);
        std::string value;
        std::string argument = text;
        if (option->takes_value) {
            if (equals != std::string::npos) {
                value = text.substr(equals + 1);
            } else {
                // The next argument is taken as the value whatever it looks like, even if it
                // begins with - or is --help. Advancing i here also makes arguments[i] the value's
                // entry, which the path options below depend on for the directory.
                if (i + 1 == arguments.size()) return refuse(text + " needs a value");
                value = arguments[++i].text;
                // Option and value may stand on different lines of an argument file; from here on
                // messages point to the value's line.
                at_fault = arguments[i].origin;
                argument += ' ';
                argument += value;
            }
        } else if (equals != std::string::npos) {
            return refuse(std::string(name) + " takes no value");
        }
        const ValueArgument single{value, argument, at_fault};
        switch (option->kind) {
        case Kind::LOAD: options.load = single; break;
        // Stored as a set of PC in the same list as --set. It skips parse_assignment, as the
        // register is known and the whole value is the expression.
        case Kind::ENTRY: options.sets.push_back({Register::PC, value, argument, 0, at_fault}); break;
        case Kind::FLAT: options.flat = true; break;
        case Kind::STUB: {
            StubRequest stub;
            if (!parse_stub(argument, value, at_fault, stub, error)) return refuse(error);
            options.stubs.push_back(std::move(stub));
            break;
        }
        case Kind::BREAK: options.breaks.push_back(single); break;
        case Kind::SET:
        case Kind::EXPECT: {
            Assignment assignment;
            // The option's name is passed so that STEPS, CYCLES and STOP are accepted for --expect
            // and refused for --set.
            if (!parse_assignment(option->name, argument, value, at_fault, assignment, error)) return refuse(error);
            assignment.order = checks++;
            (option->kind == Kind::SET ? options.sets : options.expects).push_back(std::move(assignment));
            break;
        }
        case Kind::IRAM:
        case Kind::POKE:
        case Kind::EXPECT_MEM:
        case Kind::EXPECT_IRAM: {
            ByteRun run;
            if (!parse_byte_run(argument, value, at_fault, run, error)) return refuse(error);
            run.order = checks++;
            // The four options share one syntax and differ only in the list that receives the
            // bytes.
            std::vector<ByteRun>& list = option->kind == Kind::IRAM       ? options.irams
                                         : option->kind == Kind::POKE     ? options.pokes
                                         : option->kind == Kind::EXPECT_MEM ? options.expect_mems
                                                                            : options.expect_irams;
            list.push_back(std::move(run));
            break;
        }
        case Kind::IN_A: options.in_a = single; break;
        case Kind::IN_B: options.in_b = single; break;
        case Kind::TEST_BYTE: options.test_byte = single; break;
        case Kind::XIN: options.xin = single; break;
        case Kind::STEPS:
        case Kind::CYCLES: {
            const std::optional<std::uint64_t> count = parse_count(value);
            if (!count) return refuse(argument + ": " + quoted_value(at_fault, value) + " is not a decimal count");
            (option->kind == Kind::STEPS ? options.max_steps : options.max_cycles) = *count;
            break;
        }
        case Kind::TRACE: options.trace = true; break;
        case Kind::STATE: options.state = true; break;
        case Kind::DEBUG: options.debug = true; break;
        case Kind::DEFINE: options.definitions.push_back(value); break;
        case Kind::MAP: options.map_files.push_back(in_directory(arguments[i].directory, value)); break;
        case Kind::MODEL:
            // Looked up now only to refuse an unknown name early; the text is what gets stored.
            if (models::find_model(value) == nullptr)
                return refuse(argument + ": no such model (the models are " + models::model_names() + ")");
            options.model = single;
            break;
        case Kind::LCD:
        case Kind::EXPECT_LCD: {
            if (!picture_format_of(value))
                return refuse(argument + ": " + quoted_value(at_fault, value) + " is no .pbm or .png file");
            // The extension was checked on the value as written; the file itself is reached by
            // this resolved path. Both forms are kept, the written one for messages.
            const std::string path = in_directory(arguments[i].directory, value);
            if (option->kind == Kind::LCD) {
                options.lcd = single;
                options.lcd_path = path;
            } else {
                options.expect_lcds.push_back({path, value, checks++, at_fault});
            }
            break;
        }
        case Kind::LCD_SCALE: {
            const std::optional<std::uint64_t> scale = parse_count(value);
            // The range is checked on the 64-bit count, so the cast to int below cannot cut off a
            // large number.
            if (!scale || *scale < 1 || *scale > MAX_LCD_SCALE)
                return refuse(argument + ": " + quoted_value(at_fault, value) + " is no scale from 1 to " +
                              std::to_string(MAX_LCD_SCALE));
            options.lcd_scale = static_cast<int>(*scale);
            break;
        }
        case Kind::SHOW_LCD: options.show_lcd = true; break;
        case Kind::EXPECT_SYMBOLS: {
            SymbolsCheck check{{}, argument, checks++, at_fault};
            // An empty value skips the loop and leaves no names, which is the check that no symbol
            // is lit. "A,B" gives "A" from 0 to 1, then "B" from 2 to the end.
            for (std::size_t start = 0; start < value.size();) {
                const std::size_t comma = value.find(',', start);
                const std::size_t end = comma == std::string::npos ? value.size() : comma;
                if (end == start) return refuse(argument + ": an empty symbol name");
                check.names.push_back(value.substr(start, end - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
                // Without this test a trailing comma would end the loop through its condition, and
                // "A," would pass as "A".
                if (start == value.size()) return refuse(argument + ": an empty symbol name");
            }
            options.expect_symbols.push_back(std::move(check));
            break;
        }
        case Kind::DUMP: {
            DumpRequest dump;
            if (!parse_dump(argument, value, at_fault, dump, error)) return refuse(error);
            options.dumps.push_back(std::move(dump));
            break;
        }
        }
    }
    // The checks below concern the options as a whole, so the last argument read must not be
    // blamed; each one that can name a culprit sets its origin again.
    at_fault = Origin{};
    if (!have_program) return refuse("no program given (usage: kestrive-sim [OPTION...] PROGRAM)");
    if (options.model) {
        if (options.flat) {
            at_fault = options.model->origin;
            return refuse(options.model->argument + ": a model has its own memory map, --flat cannot be given with it");
        }
        return true;
    }
    // The LCD options show a model's display: there is none without one.
    const auto needs_model = [&](std::string_view option, const Origin& origin) {
        // Sets the origin first because refuse reads it, then returns refuse's false, so the
        // callers can return the result directly.
        at_fault = origin;
        return refuse(std::string(option) + " needs --model: only a pocket computer has an LCD");
    };
    if (options.lcd) return needs_model(options.lcd->argument, options.lcd->origin);
    // The option is stored as a bare flag without an origin, so the message carries the name
    // alone.
    if (options.show_lcd) return needs_model("--show-lcd", Origin{});
    // Only the first entry is named; correcting it brings up the next on another run.
    if (!options.expect_lcds.empty())
        return needs_model("--expect-lcd " + options.expect_lcds.front().written, options.expect_lcds.front().origin);
    if (!options.expect_symbols.empty())
        return needs_model(options.expect_symbols.front().argument, options.expect_symbols.front().origin);
    return true;
}

}  // namespace kestrive::sim
