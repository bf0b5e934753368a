// Compile-time checks of the instruction table.
#include "isa/isa.h"

namespace kestrive {

namespace {

// Every check runs while the compiler evaluates the static_assert, so an inconsistent row stops
// the build and nothing runs in the program. One pass over the table tests each row on its own,
// then against the rows before it.
constexpr bool same_flag(const FlagRule& a, const FlagRule& b) { return a.effect == b.effect && a.how == b.how; }

// Mnemonic, cycle text and the wording of the effect are left out, so aliases may differ in those.
constexpr bool same_behaviour(const OpcodeEntry& a, const OpcodeEntry& b) {
    return a.length == b.length && a.operand_kind == b.operand_kind && a.run_length == b.run_length &&
           a.cycles.fixed == b.cycles.fixed && a.cycles.term == b.cycles.term && a.cycles.per == b.cycles.per &&
           same_flag(a.effect.c, b.effect.c) && same_flag(a.effect.z, b.effect.z) &&
           a.effect.changes == b.effect.changes && a.effect.direction == b.effect.direction;
}

// A flag computed from the result says when it ends as 1; a forced one
// needs no words. Only instructions whose count follows I or J walk a block.
constexpr bool effect_is_complete(const OpcodeEntry& e) {
    for (const FlagRule& flag : {e.effect.c, e.effect.z}) {
        // Equal sides mean a mismatch: a computed flag without words, or a kept or forced flag
        // with some.
        if ((flag.effect == FlagEffect::FROM_RESULT) == flag.how.empty()) return false;
    }
    const bool counted = e.cycles.term == CycleTerm::PER_I || e.cycles.term == CycleTerm::PER_J;
    // This holds one way only: a counted row with no direction still passes.
    if (e.effect.direction != BlockDirection::NONE && !counted) return false;
    return !e.effect.does.empty();
}

constexpr bool table_is_consistent() {
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        const OpcodeEntry& e = OPCODE_TABLE[row];
        if (e.length != isa_detail::length_of_kind(e.operand_kind)) return false;
        // The bound comes first because index_of_text gives FF for an unlisted text, and 255 must
        // not index 28 entries.
        if (e.cycle_index >= CYCLE_TEXT.size() || CYCLE_TEXT[e.cycle_index] != e.cycle_text) return false;
        if (e.cycle_text.size() >= CYCLE_TEXT_SIZE) return false;
        if (e.mnemonic.empty() || e.mnemonic.size() > MAX_MNEMONIC_LENGTH) return false;
        if (e.run_length < e.length || e.run_length > 4) return false;
        // Equal neighbours pass, as aliases such as RST, DATA and MVWP share 35.
        if (row > 0 && OPCODE_TABLE[row - 1].opcode > e.opcode) return false;
        if (!effect_is_complete(e)) return false;
        for (std::size_t other = 0; other < row; ++other) {
            if (OPCODE_TABLE[other].mnemonic == e.mnemonic) return false;
            if (OPCODE_TABLE[other].opcode == e.opcode && !same_behaviour(OPCODE_TABLE[other], e)) return false;
        }
    }
    return true;
}

static_assert(table_is_consistent(),
              "every row: length of its kind, a listed cycle text, a unique mnemonic, ascending opcode, "
              "an effect in words with each computed flag explained; rows of one opcode behave alike");

}  // namespace

}  // namespace kestrive
