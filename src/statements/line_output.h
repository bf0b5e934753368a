// What the current line contributes to the object and the listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrive {

inline constexpr std::size_t LINE_BYTES = 256;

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

struct LineOutput {
    std::uint16_t opcode_index = 0;
    std::uint16_t line_address = 0;
    std::uint16_t length = 0;
    std::uint16_t cycle_index = 0;
    std::array<std::uint8_t, LINE_BYTES> bytes{};
    std::uint16_t operand_count = 0;
    // The pseudo-instruction the line's statement is, set where the
    // statement is carried out; nothing for an instruction and for a line
    // without a statement.
    std::optional<PseudoOp> pseudo_op;
    std::uint16_t operand1 = 0;
    std::uint16_t operand2 = 0;
    // Bytes of an INCBIN file, pass 2 only; released when the line is cleared.
    std::vector<std::uint8_t> included_data;

    void clear();
};

}  // namespace kestrive
