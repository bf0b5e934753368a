#include "statements/opcodes.h"

#include "base/name_index.h"

namespace kestrive {

namespace {

constexpr std::array<NamedCode, OPCODE_TABLE_ROWS> make_rows() {
    std::array<NamedCode, OPCODE_TABLE_ROWS> rows{};
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        rows[row] = {OPCODE_TABLE[row].mnemonic, static_cast<std::uint16_t>(row)};
    }
    return rows;
}

// 144 names need at least 288 places, so 8 bits (256) would fail the assertion in NameIndex; 9
// bits give 512.
constexpr NameIndex<9> MNEMONIC_INDEX(make_rows());

}  // namespace

std::optional<std::uint16_t> find_opcode(std::string_view mnemonic) {
    if (mnemonic.size() > MAX_MNEMONIC_LENGTH) return std::nullopt;
    return find_opcode(NameKey{name_key(mnemonic)});
}

std::optional<std::uint16_t> find_opcode(NameKey mnemonic) {
    return MNEMONIC_INDEX.find(mnemonic);
}

}  // namespace kestrive
