/*
 * Runs the disassembler from the command line: arguments go in, source text or one error line
 * comes out, and the status is 0 or 1. kestrive_dis_main lets run_dis write its message to a
 * buffer and passes that through one_line to err. run_dis has Parser fill Options, settles the
 * format and load address, reads the object, disassembles it and writes the source last, so a
 * failure before that leaves an existing output file untouched.
 */
#include "disasm/dis_command_line.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/version.h"
#include "disasm/disassembler.h"
#include "symbols/constants.h"

namespace kestrive {

namespace {

constexpr std::string_view PROGRAM = "kestrive-dis";
constexpr std::string_view HELP =
    "usage: kestrive-dis [--load ADDR] [--data ADDR:LEN]... [-o FILE] OBJECT\n"
    "       kestrive-dis --help | --version\n"
    "turns an object file (.hex or .ihx, .dmp, .pbf, .bin) back into source that kestrive assembles\n"
    "to the same bytes\n"
    "  --load ADDR      the address of the first byte of a .bin object (required for .bin)\n"
    "  --data ADDR:LEN  writes the LEN bytes from ADDR as DB lines; may be repeated\n"
    "  -o FILE          writes the source to FILE instead of standard output (never over OBJECT)\n"
    "  -h, --help       shows this help\n"
    "  --version        shows the program's name and revision\n"
    "see man kestrive-dis\n";

// What the arguments asked for. A repeated --load or -o replaces the earlier value, while each
// --data adds a range. object_path is set whenever parse succeeds without help or version, and
// run_dis dereferences it on that ground.
struct Options {
    std::optional<std::uint16_t> load_address;
    std::vector<DataRange> data_ranges;
    std::optional<std::string> output_path;
    std::optional<std::string> object_path;
};


// Keeps argv and err without copying them, so both must outlive it. One object serves one parse,
// because missing_value_ is not reset.
class Parser {
public:
    Parser(int argc, const char* const* argv, std::ostream& err) : argc_(argc), argv_(argv), err_(err) {}

    // Nothing when the options were refused (the message is printed).
    // help or version set: the request was given (the rest is not read).
    std::optional<Options> parse(bool& help, bool& version) {
        Options options;
        bool options_end = false;
        for (int i = 1; i < argc_ && argv_[i] != nullptr; ++i) {
            const std::string_view arg = argv_[i];
            // A lone "-" and an empty argument count as object names, and so does everything after
            // "--": "-- -x.bin" names the file -x.bin.
            if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
                if (options.object_path) return refuse("more than one object file: '" + std::string(arg) + "'");
                options.object_path = std::string(arg);
                continue;
            }
            if (arg == "--") {
                options_end = true;
            } else if (arg == "--help" || arg == "-h") {
                // Leaving here skips the test for an object file, so --help works alone. Arguments
                // are taken in order, so a bad option before it is still refused first.
                help = true;
                return options;
            } else if (arg == "--version") {
                version = true;
                return options;
            } else if (auto value = value_of(arg, "--load", i)) {
                std::uint16_t address = 0;
                if (!constant(*value, address)) return refuse("bad address '" + *value + "' for --load");
                options.load_address = address;
            } else if (auto range = value_of(arg, "--data", i)) {
                DataRange data;
                // data_range has already printed its message; calling refuse here as well would
                // give two for one failure.
                if (!data_range(*range, data)) return std::nullopt;
                options.data_ranges.push_back(data);
            } else if (auto file = value_of(arg, "-o", i)) {
                if (file->empty()) return refuse("-o needs a file name");
                options.output_path = *file;
            } else if (!missing_value_) {
                return refuse("unknown option '" + std::string(arg) + "'");
            }
            // With its value missing, an option matches none of the branches above. The flag keeps
            // it from being reported as unknown and brings it here, as when "--load" is the last
            // argument.
            if (missing_value_) return refuse("option '" + std::string(arg) + "' needs a value");
        }
        if (!options.object_path) return refuse("no object file given");
        return options;
    }

private:
    // The value of `name VALUE` or `name=VALUE`; nothing when arg is another
    // option. A missing value is noted in missing_value_.
    std::optional<std::string> value_of(std::string_view arg, std::string_view name, int& i) {
        if (arg == name) {
            if (i + 1 >= argc_ || argv_[i + 1] == nullptr) {
                missing_value_ = true;
                return std::nullopt;
            }
            // Moves the caller's index on, so that the loop does not read the value as an argument
            // of its own. The value is taken whatever it looks like: "-o --help" names a file
            // called --help.
            return std::string(argv_[++i]);
        }
        // Asking for '=' right after the name keeps "--loader" from matching "--load". "--load="
        // gives an empty value, not a missing one, and it is left to the caller to judge it.
        if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
            return std::string(arg.substr(name.size() + 1));
        }
        return std::nullopt;
    }

    // The assembler's constant forms: $4000, &H4000, 0x4000, 16384.
    static bool constant(std::string_view text, std::uint16_t& value) {
        return parse_constant(text, value) == OK;
    }

    // Reads ADDR:LEN, split at the first colon. range is set only after every test has passed;
    // each failure prints its own message and returns false.
    bool data_range(std::string_view text, DataRange& range) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            refuse("--data needs ADDR:LEN, not '" + std::string(text) + "'");
            return false;
        }
        std::uint16_t address = 0;
        std::uint16_t length = 0;
        if (!constant(text.substr(0, colon), address) || !constant(text.substr(colon + 1), length)) {
            refuse("bad address or length in --data '" + std::string(text) + "'");
            return false;
        }
        if (length == 0) {
            refuse("--data '" + std::string(text) + "' names no bytes");
            return false;
        }
        // The sum is the address just past the range, so 10000 itself is allowed: $FFF0:16 ends at
        // FFFF, while $FFF0:17 is refused.
        if (std::uint32_t{address} + length > 0x10000) {
            refuse("--data '" + std::string(text) + "' runs past $FFFF");
            return false;
        }
        range = {address, length};
        return true;
    }

    // Returns nullopt so that parse can print and leave in one statement; data_range drops the
    // value and returns false instead.
    std::nullopt_t refuse(const std::string& message) {
        err_ << PROGRAM << ": " << message << " (--help shows the usage)\n";
        return std::nullopt;
    }

    int argc_;
    const char* const* argv_;
    std::ostream& err_;
    bool missing_value_ = false;
};

// The whole program; a failure writes exactly one message line to err.
int run_dis(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    bool help = false;
    bool version = false;
    const std::optional<Options> parsed = Parser(argc, argv, err).parse(help, version);
    // Tested before the options are used, because a request for help or version comes back without
    // the check that an object was named.
    if (help || version) {
        if (help) out << HELP;
        else out << PROGRAM << ' ' << BANNER_TEXT << '\n';
        // The stream may hold text back, so a failed write may show only after the flush. Without
        // it the status could be 0 although the text was lost.
        out.flush();
        if (!out) {
            err << PROGRAM << ": cannot write the standard output\n";
            return 1;
        }
        return 0;
    }
    if (!parsed) return 1;
    const Options& options = *parsed;
    const std::string& path = *options.object_path;

    const std::optional<ObjectFormat> format = object_format_of_path(path);
    if (!format) {
        err << PROGRAM << ": " << path
            << ": cannot tell the format (the name must end in .hex, .ihx, .dmp, .pbf or .bin)\n";
        return 1;
    }
    if (*format == ObjectFormat::BIN && !options.load_address) {
        err << PROGRAM << ": " << path << ": a .bin object needs --load ADDR\n";
        return 1;
    }
    if (*format != ObjectFormat::BIN && options.load_address) {
        err << PROGRAM << ": " << path << ": --load applies to .bin objects only; this file gives its addresses\n";
        return 1;
    }
    std::string contents;
    if (const std::optional<FileFailure> failure = read_whole_file(path, contents)) {
        err << PROGRAM << ": " << describe_failure(*failure, path) << "\n";
        return 1;
    }
    // Writing over the object, by its own name or through a link, would
    // leave source where the object was.
    if (options.output_path && same_file(*options.output_path, path)) {
        err << PROGRAM << ": -o '" << *options.output_path << "' would overwrite the object file '" << path
            << "'\n";
        return 1;
    }
    // The 0 reaches only formats other than BIN, since a BIN object without --load was refused
    // above.
    const ObjectReadResult object = read_object(*format, contents, options.load_address.value_or(0));
    if (!object.ok()) {
        err << PROGRAM << ": " << describe_read_error(path, *object.error) << "\n";
        return 1;
    }

    DisassemblyOptions disassembly;
    disassembly.data_ranges = options.data_ranges;
    disassembly.start_address = start_address_of(object);
    const DisassemblyResult result = disassemble(object.segments, disassembly);
    if (!result.ok()) {
        err << PROGRAM << ": " << path << ": " << result.error << "\n";
        return 1;
    }
    if (options.output_path) {
        // A partial source would reassemble to a different program: a
        // failed write takes it away.
        if (const std::optional<FileFailure> failure = write_whole_file(*options.output_path, result.source)) {
            err << PROGRAM << ": " << describe_failure(*failure, *options.output_path) << "\n";
            return 1;
        }
    } else {
        out << result.source;
        out.flush();
        if (!out) {
            err << PROGRAM << ": cannot write the standard output\n";
            return 1;
        }
    }
    return 0;
}

// The message in one line: control characters that an argument or a file
// name may carry (a line feed above all) are written as \xNN.
std::string one_line(const std::string& message) {
    // A line feed at the very end is the message's own and is kept out of the escaping, then put
    // back. One inside the text, say from a file name, is escaped. An empty message stays empty,
    // so a successful run writes nothing to err.
    const std::size_t end = !message.empty() && message.back() == '\n' ? message.size() - 1 : message.size();
    std::string line = hex_escaped(std::string_view(message).substr(0, end));
    if (!message.empty()) line += '\n';
    return line;
}

}  // namespace

int kestrive_dis_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Messages can quote arguments as they were typed, so they are collected here and escaped
    // before err sees them. The source goes straight to out, where its line feeds must survive.
    std::ostringstream message;
    const int status = run_dis(argc, argv, out, message);
    err << one_line(message.str());
    return status;
}

}  // namespace kestrive
