#include "disasm/dis_command_line.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/files.h"
#include "disasm/disassembler.h"
#include "symbols/constants.h"

namespace kestrive {

namespace {

constexpr std::string_view PROGRAM = "kestrive-dis";
constexpr std::string_view USAGE = "usage: kestrive-dis [--load ADDR] [--data ADDR:LEN]... [-o FILE] OBJECT\n";

struct Options {
    std::optional<std::uint16_t> load_address;
    std::vector<DataRange> data_ranges;
    std::optional<std::string> output_path;
    std::optional<std::string> object_path;
};


class Parser {
public:
    Parser(int argc, const char* const* argv, std::ostream& err) : argc_(argc), argv_(argv), err_(err) {}

    // Nothing when the options were refused (the message is printed).
    std::optional<Options> parse(bool& help) {
        Options options;
        bool options_end = false;
        for (int i = 1; i < argc_ && argv_[i] != nullptr; ++i) {
            const std::string_view arg = argv_[i];
            if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
                if (options.object_path) return refuse("more than one object file: '" + std::string(arg) + "'");
                options.object_path = std::string(arg);
                continue;
            }
            if (arg == "--") {
                options_end = true;
            } else if (arg == "--help" || arg == "-h") {
                help = true;
                return options;
            } else if (auto value = value_of(arg, "--load", i)) {
                std::uint16_t address = 0;
                if (!constant(*value, address)) return refuse("bad address '" + *value + "' for --load");
                options.load_address = address;
            } else if (auto range = value_of(arg, "--data", i)) {
                DataRange data;
                if (!data_range(*range, data)) return std::nullopt;
                options.data_ranges.push_back(data);
            } else if (auto file = value_of(arg, "-o", i)) {
                if (file->empty()) return refuse("-o needs a file name");
                options.output_path = *file;
            } else if (!missing_value_) {
                return refuse("unknown option '" + std::string(arg) + "'");
            }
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
            return std::string(argv_[++i]);
        }
        if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
            return std::string(arg.substr(name.size() + 1));
        }
        return std::nullopt;
    }

    // The assembler's constant forms: $4000, &H4000, 0x4000, 16384.
    static bool constant(std::string_view text, std::uint16_t& value) {
        return parse_constant(text, value) == OK;
    }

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
        if (std::uint32_t{address} + length > 0x10000) {
            refuse("--data '" + std::string(text) + "' runs past $FFFF");
            return false;
        }
        range = {address, length};
        return true;
    }

    std::nullopt_t refuse(const std::string& message) {
        err_ << PROGRAM << ": " << message << " (--help shows the usage)\n";
        return std::nullopt;
    }

    int argc_;
    const char* const* argv_;
    std::ostream& err_;
    bool missing_value_ = false;
};

bool read_whole_file(const std::string& path, std::string& contents) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_whole_file(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.close();
    if (!file) {
        // A partial source would reassemble to a different program.
        remove_partial_output(path);
        return false;
    }
    return true;
}

// The whole program; a failure writes exactly one message line to err.
int run_dis(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    bool help = false;
    const std::optional<Options> parsed = Parser(argc, argv, err).parse(help);
    if (help) {
        out << USAGE;
        return 0;
    }
    if (!parsed) return 1;
    const Options& options = *parsed;
    const std::string& path = *options.object_path;

    const std::optional<ObjectFormat> format = object_format_of_path(path);
    if (!format) {
        err << PROGRAM << ": " << path << ": cannot tell the format (the name must end in .hex, .dmp, .pbf or .bin)\n";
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
    if (!read_whole_file(path, contents)) {
        err << PROGRAM << ": cannot read " << path << "\n";
        return 1;
    }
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
        if (!write_whole_file(*options.output_path, result.source)) {
            err << PROGRAM << ": cannot write " << *options.output_path << "\n";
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
    const std::size_t end = !message.empty() && message.back() == '\n' ? message.size() - 1 : message.size();
    std::string line = hex_escaped(std::string_view(message).substr(0, end));
    if (!message.empty()) line += '\n';
    return line;
}

}  // namespace

int kestrive_dis_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::ostringstream message;
    const int status = run_dis(argc, argv, out, message);
    err << one_line(message.str());
    return status;
}

}  // namespace kestrive
