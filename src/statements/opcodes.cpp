#include "opcodes.h"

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

// A mnemonic of at most 5 characters packed into one integer, so that the
// linear search compares numbers instead of texts.
constexpr std::uint64_t pack(std::string_view text) {
    std::uint64_t key = text.size();
    for (char c : text) key = (key << 8) | static_cast<unsigned char>(c);
    return key;
}

constexpr std::array<std::uint64_t, OPCODE_TABLE_ROWS> make_keys() {
    std::array<std::uint64_t, OPCODE_TABLE_ROWS> keys{};
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) keys[row] = pack(OPCODE_TABLE[row].mnemonic);
    return keys;
}

constexpr std::array<std::uint64_t, OPCODE_TABLE_ROWS> MNEMONIC_KEYS = make_keys();

}  // namespace

std::optional<std::uint16_t> find_opcode(std::string_view mnemonic) {
    if (mnemonic.empty() || mnemonic.size() > MAX_MNEMONIC_LENGTH) return std::nullopt;
    const std::uint64_t key = pack(mnemonic);
    for (std::size_t row = 0; row < MNEMONIC_KEYS.size(); ++row) {
        if (MNEMONIC_KEYS[row] == key) return static_cast<std::uint16_t>(row);
    }
    return std::nullopt;
}

std::string_view cycle_text(std::uint16_t cycle_index) {
    return cycle_index < CYCLE_TEXT.size() ? CYCLE_TEXT[cycle_index] : std::string_view{};
}

}  // namespace kestrive
