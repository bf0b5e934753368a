// The SC61860 instruction set: one constant row per accepted mnemonic, in
// ascending opcode order. A row's position is its opcode_index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrive {

enum class OperandKind : std::uint8_t {
    OPERAND_NONE = 1,
    OPERAND_IMM8 = 2,
    OPERAND_ADDR16 = 3,
    OPERAND_REL_PLUS = 4,
    OPERAND_REL_MINUS = 5,
    OPERAND_LP6 = 6,
    OPERAND_CAL13 = 7,
    OPERAND_IMM8_ADDR16 = 8,
    OPERAND_NONE_ALT = 9,
};

inline constexpr std::size_t MAX_MNEMONIC_LENGTH = 5;
inline constexpr std::size_t OPCODE_TABLE_ROWS = 144;
inline constexpr std::size_t CYCLE_TEXT_ENTRIES = 28;
inline constexpr std::size_t CYCLE_TEXT_SIZE = 16;

struct OpcodeEntry {
    std::uint8_t opcode;
    std::uint8_t length;
    OperandKind operand_kind;
    std::uint8_t cycle_index;
    std::string_view mnemonic;
};

extern const std::array<OpcodeEntry, OPCODE_TABLE_ROWS> OPCODE_TABLE;
extern const std::array<std::string_view, CYCLE_TEXT_ENTRIES> CYCLE_TEXT;

// Row of the upper-case mnemonic, or nothing when no row has it.
std::optional<std::uint16_t> find_opcode(std::string_view mnemonic);

// Cycle text of a CycleText index; the empty text for an index out of range.
std::string_view cycle_text(std::uint16_t cycle_index);

}  // namespace kestrive
