// The command line of kestrive-tape: a program to write as cassette audio
// (or a .tap stream), or a recording (or a .tap) to read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrive::tapecmd {

struct TapeOptions {
    // --help (or -h) and --version: the run shows the text and does
    // nothing else.
    bool help = false;
    bool version = false;
    std::string input;
    std::optional<std::string> output;
    // Writing only; kept as written until the input's kind is known.
    std::optional<std::string> model;
    std::optional<std::string> name;
    std::optional<std::string> address;
    std::optional<std::string> rate;
    std::optional<std::string> bits;
    std::optional<std::string> lead;
    bool invert = false;
    // NAME=VALUE definitions for the assembly of a source, in order.
    std::vector<std::string> definitions;

    // Whether any option that only writing takes was given, and its name.
    std::string_view first_writing_option() const;
};

// Parses the arguments; an option that takes a value may also be written
// --option=VALUE. Returns false with a one-line message in error for an
// unknown option, a missing value, or a missing or second input. --help or
// --version ends the parsing with help or version set.
bool parse_tape_options(const std::vector<std::string>& arguments, TapeOptions& options, std::string& error);

// The synopsis and every option with a line on what it does, for --help.
std::string tape_help_text();

// Whether a path names a recording to read (.wav or .tap, any letter
// case) rather than a program to write.
bool is_recording_path(std::string_view path);


}  // namespace kestrive::tapecmd
