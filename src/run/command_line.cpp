#include "command_line.h"

#include <array>
#include <cstring>

#include "../output/listing.h"
#include "assembly.h"

namespace kestrive {

namespace {

struct Switch {
    std::string_view lower;
    std::string_view upper;
    void (*apply)(AssemblerState&);
};

constexpr std::array<Switch, 4> SWITCHES = {{
    {"/tab", "/TAB", [](AssemblerState& s) { s.tab_listing = true; }},
    {"/p", "/P", [](AssemblerState& s) { s.object_format = ObjectFormat::PBF; }},
    {"/hex", "/HEX", [](AssemblerState& s) { s.object_format = ObjectFormat::HEX; }},
    {"/b", "/B", [](AssemblerState& s) { s.object_format = ObjectFormat::BIN; }},
}};

bool apply_switch(AssemblerState& state, std::string_view argument) {
    for (const Switch& s : SWITCHES) {
        if (argument == s.lower || argument == s.upper) {
            s.apply(state);
            return true;
        }
    }
    return false;
}

// A NAME=VALUE definition. False, with the message printed, when it is
// refused.
bool collect_definition(AssemblerState& state, std::string_view argument) {
    std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) {
        state.out() << "Invalid Parameters.\n";
        return false;
    }
    std::string_view name = argument.substr(0, equals);
    std::string_view value = argument.substr(equals + 1);
    if (name.size() > MAX_SET_TEXT || value.size() > MAX_SET_TEXT || name == value ||
        !set_name_is_unique(state, name) || state.set_definition_count >= MAX_SET_DEFINITIONS) {
        state.out() << "Invalid /SET name.\n";
        return false;
    }
    SetDefinition& slot = state.set_definitions[state.set_definition_count];
    slot.name = std::string(name);
    slot.value_text = std::string(value);
    // "0x" becomes "$0": the same number for the constant reader, the same
    // length as given.
    if (slot.value_text.size() >= 2 && slot.value_text[0] == '0' &&
        (slot.value_text[1] == 'x' || slot.value_text[1] == 'X')) {
        slot.value_text[0] = '$';
        slot.value_text[1] = '0';
    }
    ++state.set_definition_count;
    return true;
}

}  // namespace

bool set_name_is_unique(const AssemblerState& state, std::string_view name) {
    for (std::size_t i = 0; i < state.set_definition_count; ++i) {
        if (state.set_definitions[i].name == name) return false;
    }
    return true;
}

int kestrive_main(int argc, const char* const* argv, std::ostream& console, AssembledProgram* kept) {
    console << TITLE_TEXT << REVISION_TEXT << "\n";
    if (argc > MAX_ARGUMENT_COUNT) {
        console << "Invalid Parameters.\n";
        return 1;
    }
    if (argc < 2 || argv[1] == nullptr) {
        console << "Invalid Source File Name.\n";
        return 1;
    }

    AssemblerState state;
    state.console = &console;
    state.source_path = argv[1];
    for (int i = 2; i < argc && argv[i] != nullptr; ++i) {
        std::string_view argument = argv[i];
        if (apply_switch(state, argument)) continue;
        if (!collect_definition(state, argument)) return 1;
    }
    return run_assembly(state, kept);
}

}  // namespace kestrive
