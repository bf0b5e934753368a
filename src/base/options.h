// What the command line asks of an assembly run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrive {

inline constexpr int MAX_ARGUMENT_COUNT = 16;
inline constexpr std::size_t MAX_SET_TEXT = 16;
// Room for every definition that the argument limit lets through.
inline constexpr std::size_t MAX_SET_DEFINITIONS = MAX_ARGUMENT_COUNT - 2;

enum class ObjectFormat : std::uint8_t { DMP = 0, PBF = 1, HEX = 2, BIN = 3 };

// One NAME=VALUE argument.
struct SetDefinition {
    std::string name;
    std::string value_text;
    // The argument as it was given, for the diagnostics.
    std::string argument;
};

struct Options {
    std::string source_path;
    ObjectFormat object_format = ObjectFormat::DMP;
    bool tab_listing = false;
    // False for an assembly kept in memory (the simulator's): no listing
    // and no object file are written, and nothing can be overwritten.
    bool write_files = true;
    std::array<SetDefinition, MAX_SET_DEFINITIONS> set_definitions{};
    std::uint16_t set_definition_count = 0;
};

}  // namespace kestrive
