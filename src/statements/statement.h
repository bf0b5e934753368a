// The statement processor: one source line per call, in either pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../include/state.h"
#include "name_index.h"

namespace kestrive {

enum PseudoOp : std::uint16_t {
    PSEUDO_EQU = 0,
    PSEUDO_ORG = 1,
    PSEUDO_START = 2,
    PSEUDO_DS = 3,
    PSEUDO_DB = 4,
    PSEUDO_DW = 5,
    PSEUDO_DL = 6,
    PSEUDO_INCLUDE = 7,
    PSEUDO_INCBIN = 8,
    PSEUDO_LIST = 9,
    PSEUDO_NOLIST = 10,
    PSEUDO_EJECT = 11,
};

// The address overflow rule: a block of `size` bytes placed at the location
// counter must end at 0xFFFF at the latest (the sum taken without 16-bit
// wrap-around); the location counter then wraps to 0.
inline bool fits_in_address_space(std::uint16_t location_counter, std::uint64_t size) {
    return location_counter + size <= 0x10000;
}

// The detail of 21: a block of `size` bytes at the location counter that
// would reach past 0xFFFF.
std::string past_end_of_memory(std::uint16_t location_counter, std::uint64_t size);

inline constexpr NameIndex<5> PSEUDO_OP_INDEX(std::array<NamedCode, 12>{{
    {"EQU", PSEUDO_EQU},
    {"ORG", PSEUDO_ORG},
    {"START", PSEUDO_START},
    {"DS", PSEUDO_DS},
    {"DB", PSEUDO_DB},
    {"DW", PSEUDO_DW},
    {"DL", PSEUDO_DL},
    {"INCLUDE", PSEUDO_INCLUDE},
    {"INCBIN", PSEUDO_INCBIN},
    {"LIST", PSEUDO_LIST},
    {"NOLIST", PSEUDO_NOLIST},
    {"EJECT", PSEUDO_EJECT},
}});

// The pseudo-instruction of an upper-case name, or nothing. The key form is
// looked up several times a line, so it is inlined where it is used.
std::optional<PseudoOp> find_pseudo_op(std::string_view upper_name);
inline std::optional<PseudoOp> find_pseudo_op(NameKey upper_name) {
    const std::optional<std::uint16_t> code = PSEUDO_OP_INDEX.find(upper_name);
    if (!code) return std::nullopt;
    return static_cast<PseudoOp>(*code);
}

// Reads, tokenizes and carries out the next source line. Returns 0 (go on),
// 2 (end of the main source, no line) or an ErrorCode. Leaves the line in
// state.line_fields and its contribution in state.line_output.
Status assemble_line(AssemblerState& state);

}  // namespace kestrive
