/*
 * Turns the argument list into TapeOptions and builds the help text, both from one option table. A
 * row added there shows up in the help by itself, but it also needs a case in the parser's switch.
 * Values are kept as text and not checked here. The caller first uses the input's extension to
 * choose between writing and reading; reading then asks for the first writing option so that it
 * can refuse it.
 */
#include "tapecmd/options.h"

#include <array>

#include "base/option_table.h"
#include "base/paths.h"

namespace kestrive::tapecmd {

namespace {

enum class Kind : std::uint8_t { MODEL, NAME, ADDR, RATE, BITS, LEAD, INVERT, OUTPUT, DEFINE };

using OptionName = OptionRow<Kind>;

// The third field says whether the option takes a value; --help, -h and --version have no row,
// since the parser compares them directly.
constexpr std::array<OptionName, 9> OPTION_NAMES = {{
    {"--model", Kind::MODEL, true, "MODEL", "the pocket computer (1251, 1401, PC-1350, ...); required for writing"},
    {"--name", Kind::NAME, true, "NAME", "the tape name, up to 7 characters (default: the program's base name)"},
    {"--addr", Kind::ADDR, true, "ADDR", "the load address of a .bin program, which requires it ($3800, 0x3800)"},
    {"--rate", Kind::RATE, true, "HZ", "samples per second of the WAV, 8000 to 96000 (default 44100)"},
    {"--bits", Kind::BITS, true, "8|16", "bits per sample of the WAV (default 8)"},
    {"--lead", Kind::LEAD, true, "SECONDS", "the lead-in tone, 0.5 to 60 seconds (default 1)"},
    {"--invert", Kind::INVERT, false, "", "writes the signal upside down, for an interface that inverts it"},
    {"-o", Kind::OUTPUT, true, "OUT",
     "writing: .wav, .tap, or - for a WAV on standard output;\n"
     "                        reading: .hex, .ihx, .dmp, .pbf, .bin, or .tap for the whole stream"},
    {"--define", Kind::DEFINE, true, "NAME=VALUE", "defines NAME for the assembly of a source, as kestrive NAME=VALUE"},
}};

// A NAME=VALUE argument: an "=" after a name that holds no "/", "\" or
// "." (so that no path is taken for one) and does not begin with "-".
bool is_definition(std::string_view text) {
    // Only the part before the first "=" is searched for path characters: "X=a/b.c" is a
    // definition, while "dir/x=1.asm" is not and becomes the input.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || text.front() == '-') return false;
    return text.substr(0, equals).find_first_of("/\\.") == std::string_view::npos;
}

// The second line of the -o help text is indented by hand in the table, so it does not follow a
// change of this width.
constexpr std::size_t HELP_OPTION_WIDTH = 22;

}  // namespace

// The order is fixed and not that of the command line, so with several such options the first one
// tested here is reported. -o is left out because reading takes it too. An empty result means that
// none was given.
std::string_view TapeOptions::first_writing_option() const {
    if (model) return "--model";
    if (name) return "--name";
    if (address) return "--addr";
    if (rate) return "--rate";
    if (bits) return "--bits";
    if (lead) return "--lead";
    if (invert) return "--invert";
    if (!definitions.empty()) return "a definition";
    return {};
}

bool is_recording_path(std::string_view path) {
    // Only the extension counts and the file is not opened, so a program named x.wav would be
    // taken for a recording.
    const std::string extension = lower_extension(path);
    return extension == ".wav" || extension == ".tap";
}

std::string tape_help_text() {
    std::string out =
        "usage: kestrive-tape --model MODEL [--name NAME] [--addr ADDR] [--rate HZ] [--bits 8|16]\n"
        "                     [--lead SECONDS] [--invert] [-o OUT] PROGRAM\n"
        "       kestrive-tape [-o OUT] RECORDING.wav | RECORDING.tap\n"
        "       kestrive-tape --help | --version\n"
        "writes PROGRAM, a source (assembled first, as kestrive does) or an object file (.hex or .ihx,\n"
        ".dmp, .pbf, .bin), as the cassette signal of CLOAD M (a WAV, default PROGRAM's name with .wav)\n"
        "or as a .tap stream; reads a recording or a .tap back into an object file (default the tape's\n"
        "name with .hex) and prints name=NAME addr=XXXX length=N series=old|new\n";
    append_option_lines(out, OPTION_NAMES, HELP_OPTION_WIDTH);
    append_help_line(out, "-h, --help", "shows this help", HELP_OPTION_WIDTH);
    append_help_line(out, "--version", "shows the program's name and revision", HELP_OPTION_WIDTH);
    out +=
        "exit status: 0 success, 1 a fault of the tape (no signal, not machine code, checksum error,\n"
        "framing error, ends early, end mark) or of the program, 2 a bad command line or an unreadable file\n"
        "see man kestrive-tape\n";
    return out;
}

bool parse_tape_options(const std::vector<std::string>& arguments, TapeOptions& options, std::string& error) {
    bool have_input = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& text = arguments[i];
        // Parsing stops here, so later arguments go unchecked and a missing input is no error, but
        // a fault further left has already been reported.
        if (text == "--help" || text == "-h" || text == "--version") {
            (text == "--version" ? options.version : options.help) = true;
            return true;
        }
        if (is_definition(text)) {
            options.definitions.push_back(text);
            continue;
        }
        // An empty argument counts as an input too, which is why have_input is kept apart from
        // options.input.
        if (text.empty() || text.front() != '-') {
            if (have_input) {
                error = "a second input " + text + " (only one PROGRAM or RECORDING may be given)";
                return false;
            }
            options.input = text;
            have_input = true;
            continue;
        }
        std::size_t equals = std::string::npos;
        const OptionName* option = find_option(OPTION_NAMES, text, equals);
        const std::string_view name = std::string_view(text).substr(0, equals);
        if (option == nullptr) {
            error = "unknown option " + text;
            return false;
        }
        std::string value;
        if (option->takes_value) {
            if (equals != std::string::npos) {
                value = text.substr(equals + 1);
            } else {
                if (i + 1 == arguments.size()) {
                    error = text + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like, so "-o -" works and "--name
                // --help" sets the name to "--help".
                value = arguments[++i];
            }
        } else if (equals != std::string::npos) {
            error = std::string(name) + " takes no value";
            return false;
        }
        // A repeated option overwrites its earlier value, so the last one wins; definitions add up
        // in order, whether given bare or with --define.
        switch (option->kind) {
        case Kind::MODEL: options.model = value; break;
        case Kind::NAME: options.name = value; break;
        case Kind::ADDR: options.address = value; break;
        case Kind::RATE: options.rate = value; break;
        case Kind::BITS: options.bits = value; break;
        case Kind::LEAD: options.lead = value; break;
        case Kind::INVERT: options.invert = true; break;
        case Kind::OUTPUT: options.output = value; break;
        case Kind::DEFINE: options.definitions.push_back(value); break;
        }
    }
    if (!have_input) {
        error = "no input given (usage: kestrive-tape --model MODEL PROGRAM, or kestrive-tape RECORDING)";
        return false;
    }
    return true;
}

}  // namespace kestrive::tapecmd
