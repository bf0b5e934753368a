#include "opcodes.h"

#include "name_index.h"

namespace kestrive {

namespace {
using K = OperandKind;

constexpr std::uint8_t length_of_kind(OperandKind kind) {
    switch (kind) {
    case K::OPERAND_NONE:
    case K::OPERAND_LP6:
    case K::OPERAND_NONE_ALT: return 1;
    case K::OPERAND_IMM8:
    case K::OPERAND_REL_PLUS:
    case K::OPERAND_REL_MINUS:
    case K::OPERAND_CAL13: return 2;
    case K::OPERAND_ADDR16: return 3;
    case K::OPERAND_IMM8_ADDR16: return 4;
    }
    return 0;
}

constexpr bool table_is_consistent() {
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        const OpcodeEntry& e = OPCODE_TABLE[row];
        if (e.length != length_of_kind(e.operand_kind)) return false;
        if (e.cycle_index >= CYCLE_TEXT.size() || CYCLE_TEXT[e.cycle_index].size() >= CYCLE_TEXT_SIZE) return false;
        if (e.mnemonic.empty() || e.mnemonic.size() > MAX_MNEMONIC_LENGTH) return false;
        if (row > 0 && OPCODE_TABLE[row - 1].opcode > e.opcode) return false;
        for (std::size_t other = 0; other < row; ++other) {
            if (OPCODE_TABLE[other].mnemonic == e.mnemonic) return false;
        }
    }
    return true;
}

static_assert(table_is_consistent(), "every row: length of its kind, a cycle text, a unique mnemonic, ascending opcode");

}  // namespace

namespace {

constexpr std::array<NamedCode, OPCODE_TABLE_ROWS> make_rows() {
    std::array<NamedCode, OPCODE_TABLE_ROWS> rows{};
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        rows[row] = {OPCODE_TABLE[row].mnemonic, static_cast<std::uint16_t>(row)};
    }
    return rows;
}

constexpr NameIndex<9> MNEMONIC_INDEX(make_rows());

}  // namespace

std::optional<std::uint16_t> find_opcode(std::string_view mnemonic) {
    if (mnemonic.size() > MAX_MNEMONIC_LENGTH) return std::nullopt;
    return find_opcode(NameKey{name_key(mnemonic)});
}

std::optional<std::uint16_t> find_opcode(NameKey mnemonic) {
    return MNEMONIC_INDEX.find(mnemonic);
}

std::string_view cycle_text(std::uint16_t cycle_index) {
    return cycle_index < CYCLE_TEXT.size() ? CYCLE_TEXT[cycle_index] : std::string_view{};
}

}  // namespace kestrive
