/*
 * Turns the argument vector into the options of one Assembly and runs it. After the banner,
 * kestrive_main settles the cases that need no run (version, too many arguments, no source, help),
 * then takes the first argument as the source path. Each later argument is tried as a switch and,
 * failing that, as a NAME=VALUE definition. The first one refused ends the call with status 1
 * before run_assembly opens the source or creates a file.
 */
#include "run/command_line.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "base/version.h"
#include "listing/listing.h"
#include "run/assembly.h"

namespace kestrive {

namespace {

// Only the two listed spellings match, so "/Tab" is no switch and goes on to collect_definition,
// which refuses it. The lambdas capture nothing and so convert to plain function pointers, which
// lets the table be constexpr.
struct Switch {
    std::string_view lower;
    std::string_view upper;
    void (*apply)(Options&);
};

// The last three entries set the same field, so the last one given wins: "/p /hex" selects HEX.
constexpr std::array<Switch, 4> SWITCHES = {{
    {"/tab", "/TAB", [](Options& s) { s.tab_listing = true; }},
    {"/p", "/P", [](Options& s) { s.object_format = ObjectFormat::PBF; }},
    {"/hex", "/HEX", [](Options& s) { s.object_format = ObjectFormat::HEX; }},
    {"/b", "/B", [](Options& s) { s.object_format = ObjectFormat::BIN; }},
}};

// The synopsis on standard error after a request for help or a missing
// source argument.
constexpr std::string_view USAGE =
    "usage: kestrive SOURCE [/tab] [/p | /hex | /b] [NAME=VALUE ...]\n"
    "  writes the listing SOURCE.lst and one object file: .dmp, or .pbf (/p), .hex (/hex), .bin (/b)\n"
    "  /tab separates the listing's columns by tabs; NAME=VALUE defines the symbol NAME\n"
    "see man kestrive\n";

// Asked about the first argument only; "/?" further along is refused as an unknown switch.
bool asks_for_help(std::string_view argument) {
    return argument == "-h" || argument == "--help" || argument == "/?";
}

// False leaves options untouched, so the caller can try the argument as a definition.
bool apply_switch(Options& options, std::string_view argument) {
    for (const Switch& s : SWITCHES) {
        if (argument == s.lower || argument == s.upper) {
            s.apply(options);
            return true;
        }
    }
    return false;
}

}  // namespace

// Stores one definition, or reports why not and returns false with options unchanged.
// assemble_in_memory calls it directly, with no switch handling before it.
bool collect_definition(Options& options, Diagnostics& diagnostics, std::ostream& console,
                        std::string_view argument) {
    // The first '=' splits the argument: "A=B=C" defines A with the value text "B=C".
    std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) {
        console << "Invalid Parameters.\n";
        diagnostics.error("Invalid Parameters.",
                                !argument.empty() && argument.front() == '/'
                                    ? "unknown switch " + quoted(argument) +
                                          ": the switches are /tab, /p, /hex and /b, in lower or upper case"
                                    : quoted(argument) + " is neither a switch nor a NAME=VALUE definition");
        return false;
    }
    std::string_view name = argument.substr(0, equals);
    std::string_view value = argument.substr(equals + 1);
    std::string problem;
    // Only the first problem found is reported: a repeated name is called a duplicate even when
    // the table is full.
    if (name.size() > MAX_SET_TEXT) {
        problem = "the name has " + std::to_string(name.size()) + " characters, at most 16";
    } else if (value.size() > MAX_SET_TEXT) {
        problem = "the value has " + std::to_string(value.size()) + " characters, at most 16";
    } else if (name == value) {
        problem = "the name equals its value";
    } else if (!set_name_is_unique(options, name)) {
        problem = quoted(name) + " is defined by an earlier argument";
    } else if (options.set_definition_count >= MAX_SET_DEFINITIONS) {
        problem = "more than " + std::to_string(MAX_SET_DEFINITIONS) + " definitions";
    }
    if (!problem.empty()) {
        console << "Invalid /SET name.\n";
        diagnostics.error("Invalid /SET name.", quoted(argument) + ": " + problem);
        return false;
    }
    // The count doubles as the index of the next free slot, so the limit check must come first.
    SetDefinition& slot = options.set_definitions[options.set_definition_count];
    slot.name = std::string(name);
    slot.value_text = std::string(value);
    slot.argument = std::string(argument);
    // "0x" becomes "$0": the same number for the constant reader, the same
    // length as given.
    if (slot.value_text.size() >= 2 && slot.value_text[0] == '0' &&
        (slot.value_text[1] == 'x' || slot.value_text[1] == 'X')) {
        // "0x1F" becomes "$01F"; slot.argument keeps the text as given.
        slot.value_text[0] = '$';
        slot.value_text[1] = '0';
    }
    ++options.set_definition_count;
    return true;
}

// The comparison is exact, so "abc" and "ABC" count as different names.
bool set_name_is_unique(const Options& options, std::string_view name) {
    for (std::size_t i = 0; i < options.set_definition_count; ++i) {
        if (options.set_definitions[i].name == name) return false;
    }
    return true;
}

int kestrive_main(int argc, const char* const* argv, std::ostream& console, std::ostream& errors,
                  AssembledProgram* kept) {
    Diagnostics diagnostics;
    diagnostics.set_stream(&errors, &console);
    console << BANNER_TEXT << "\n";
    // The banner is the version line; nothing after it counts.
    if (argc >= 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--version") return 0;
    // argc counts the program name too, hence the "- 1" in both numbers of the message.
    if (argc > MAX_ARGUMENT_COUNT) {
        console << "Invalid Parameters.\n";
        diagnostics.error("Invalid Parameters.", "too many arguments: " + std::to_string(argc - 1) + ", at most " +
                                                     std::to_string(MAX_ARGUMENT_COUNT - 1));
        return 1;
    }
    if (argc < 2 || argv[1] == nullptr) {
        console << "Invalid Source File Name.\n";
        diagnostics.error("Invalid Source File Name.", "no source file given");
        diagnostics.text(USAGE);
        return 1;
    }
    if (asks_for_help(argv[1])) {
        // No file is looked at: the console shows what a source of that
        // name that cannot be opened would show.
        console << "Invalid Source File Name.\n";
        diagnostics.text(USAGE);
        return 1;
    }

    // The run holds a place for every level of INCLUDE files, some 30 KB:
    // kept off the stack.
    const auto run = std::make_unique<Assembly>();
    run->console = &console;
    // Hands the run the streams set above, so its messages go where the early ones went.
    run->diagnostics = diagnostics;
    run->options.source_path = argv[1];
    for (int i = 2; i < argc && argv[i] != nullptr; ++i) {
        std::string_view argument = argv[i];
        // Switches go first because collect_definition rejects anything without '='.
        if (apply_switch(run->options, argument)) continue;
        if (!collect_definition(run->options, run->diagnostics, console, argument)) return 1;
    }
    return run_assembly(*run, kept);
}

}  // namespace kestrive
