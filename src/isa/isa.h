// The SC61860 instruction set, the one place that says what each
// instruction is: one constant row per accepted mnemonic, in ascending
// opcode order, with its encoding, the cycle text the listing prints, the
// count the CPU model spends and the bytes it takes at run time; and the
// rules that the assembler, the disassembler and the CPU share (relative
// and CAL targets, LP's operand, which row names an opcode byte). A row's
// position is its opcode_index.
#pragma once

#include <array>
#include <cstddef>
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

// The cycle texts a listing line can show; a line carries the index of its
// text. "7" and "10" appear twice: the rows name the first of each.
inline constexpr std::array<std::string_view, CYCLE_TEXT_ENTRIES> CYCLE_TEXT = {
    "",     "1",    "2",    "3",   "4",    "5",    "6",    "7",    "8",    "9",
    "10",   "1+4I", "4+3I", "5+I", "5+2I", "5+2J", "5+4I", "5+4J", "12",   "6+n",
    "6+3I", "6+3J", "7+3I", "7",   "7+6I", "7+6J", "10",   "11+4I"};

// What the variable part of an instruction's cycle count counts.
enum class CycleTerm : std::uint8_t {
    NONE,       // a fixed count
    PER_I,      // I at the start: the block is I+1 bytes
    PER_J,      // J at the start
    IF_TAKEN,   // 1 when the jump is taken (LOOP: when it loops), else 0
    PER_ENTRY,  // the CASE entries compared
    PER_PROBE,  // the probes of Xin (CUP, CDN)
    PLUS_N,     // WAIT's operand n
};

// The model's count: fixed + per times the term's value.
struct CycleRule {
    std::uint8_t fixed = 0;
    CycleTerm term = CycleTerm::NONE;
    std::uint8_t per = 0;

    constexpr std::uint32_t count(std::uint32_t term_value = 0) const { return fixed + per * term_value; }
};

struct OpcodeEntry {
    std::string_view mnemonic;
    std::uint8_t opcode;
    std::uint8_t length;  // bytes in the assembler's output
    OperandKind operand_kind;
    std::string_view cycle_text;  // what the listing shows
    std::uint8_t cycle_index;     // cycle_text's index in CYCLE_TEXT
    CycleRule cycles;             // what the CPU model spends
    std::uint8_t run_length;      // bytes the CPU takes: READ and READM take their data byte too
};

namespace isa_detail {

using K = OperandKind;
using T = CycleTerm;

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

constexpr std::uint8_t index_of_text(std::string_view text) {
    for (std::size_t i = 0; i < CYCLE_TEXT.size(); ++i) {
        if (CYCLE_TEXT[i] == text) return static_cast<std::uint8_t>(i);
    }
    return 0xFF;  // refused by the table's check
}

constexpr OpcodeEntry row(std::string_view mnemonic, std::uint8_t opcode, OperandKind kind, std::string_view text,
                          CycleRule cycles) {
    const std::uint8_t length = length_of_kind(kind);
    return {mnemonic, opcode, length, kind, text, index_of_text(text), cycles, length};
}

// READ and READM: the CPU takes the byte after the opcode as data.
constexpr OpcodeEntry with_data_byte(OpcodeEntry entry) {
    entry.run_length = static_cast<std::uint8_t>(entry.length + 1);
    return entry;
}

constexpr CycleRule fixed(std::uint8_t n) { return {n, T::NONE, 0}; }
constexpr CycleRule per_i(std::uint8_t n, std::uint8_t per) { return {n, T::PER_I, per}; }
constexpr CycleRule per_j(std::uint8_t n, std::uint8_t per) { return {n, T::PER_J, per}; }
constexpr CycleRule if_taken(std::uint8_t n, std::uint8_t per) { return {n, T::IF_TAKEN, per}; }

}  // namespace isa_detail

inline constexpr std::array<OpcodeEntry, OPCODE_TABLE_ROWS> OPCODE_TABLE = [] {
    using namespace isa_detail;
    constexpr K NONE = K::OPERAND_NONE, IMM8 = K::OPERAND_IMM8, ADDR16 = K::OPERAND_ADDR16,
                REL_PLUS = K::OPERAND_REL_PLUS, REL_MINUS = K::OPERAND_REL_MINUS;
    // Mnemonic, opcode, operand kind, listing text, the model's count.
    return std::array<OpcodeEntry, OPCODE_TABLE_ROWS>{{
        row("LII", 0x00, IMM8, "4", fixed(4)),
        row("LIJ", 0x01, IMM8, "4", fixed(4)),
        row("LIA", 0x02, IMM8, "4", fixed(4)),
        row("LIB", 0x03, IMM8, "4", fixed(4)),
        row("IX", 0x04, NONE, "6", fixed(6)),
        row("DX", 0x05, NONE, "6", fixed(6)),
        row("IY", 0x06, NONE, "6", fixed(6)),
        row("DY", 0x07, NONE, "6", fixed(6)),
        row("MVW", 0x08, NONE, "5+2I", per_i(5, 2)),
        row("EXW", 0x09, NONE, "6+3I", per_i(6, 3)),
        row("MVB", 0x0A, NONE, "5+2J", per_j(5, 2)),
        row("EXB", 0x0B, NONE, "6+3J", per_j(6, 3)),
        row("ADN", 0x0C, NONE, "7+3I", per_i(7, 3)),
        row("SBN", 0x0D, NONE, "7+3I", per_i(7, 3)),
        row("ADW", 0x0E, NONE, "7+3I", per_i(7, 3)),
        row("SBW", 0x0F, NONE, "7+3I", per_i(7, 3)),
        row("LIDP", 0x10, ADDR16, "8", fixed(8)),
        row("LIDL", 0x11, IMM8, "5", fixed(5)),
        row("LIP", 0x12, IMM8, "4", fixed(4)),
        row("LIQ", 0x13, IMM8, "4", fixed(4)),
        row("ADB", 0x14, NONE, "5", fixed(5)),
        row("SBB", 0x15, NONE, "5", fixed(5)),
        row("MVWD", 0x18, NONE, "5+4I", per_i(5, 4)),
        row("EXWD", 0x19, NONE, "7+6I", per_i(7, 6)),
        row("MVBD", 0x1A, NONE, "5+4J", per_j(5, 4)),
        row("EXBD", 0x1B, NONE, "7+6J", per_j(7, 6)),
        row("SRW", 0x1C, NONE, "5+I", per_i(5, 1)),
        row("SLW", 0x1D, NONE, "5+I", per_i(5, 1)),
        row("FILM", 0x1E, NONE, "5+I", per_i(5, 1)),
        row("FILD", 0x1F, NONE, "4+3I", per_i(4, 3)),
        row("LDP", 0x20, NONE, "2", fixed(2)),
        row("LDQ", 0x21, NONE, "2", fixed(2)),
        row("LDR", 0x22, NONE, "2", fixed(2)),
        row("CLRA", 0x23, NONE, "2", fixed(2)),
        row("IXL", 0x24, NONE, "7", fixed(7)),
        row("DXL", 0x25, NONE, "7", fixed(7)),
        row("IYS", 0x26, NONE, "7", fixed(7)),
        row("DYS", 0x27, NONE, "7", fixed(7)),
        // Conditional relative jumps: the listing shows the taken count.
        row("JRNZP", 0x28, REL_PLUS, "7", if_taken(4, 3)),
        row("JRNZM", 0x29, REL_MINUS, "7", if_taken(4, 3)),
        row("JRNCP", 0x2A, REL_PLUS, "7", if_taken(4, 3)),
        row("JRNCM", 0x2B, REL_MINUS, "7", if_taken(4, 3)),
        row("JRP", 0x2C, REL_PLUS, "7", if_taken(4, 3)),
        row("JRM", 0x2D, REL_MINUS, "7", if_taken(4, 3)),
        // The listing shows the looping count; leaving the loop costs 7.
        row("LOOP", 0x2F, REL_MINUS, "10", if_taken(7, 3)),
        row("STP", 0x30, NONE, "2", fixed(2)),
        row("STQ", 0x31, NONE, "2", fixed(2)),
        row("STR", 0x32, NONE, "2", fixed(2)),
        row("PUSH", 0x34, NONE, "3", fixed(3)),
        row("RST", 0x35, NONE, "11+4I", per_i(11, 4)),
        row("DATA", 0x35, NONE, "11+4I", per_i(11, 4)),
        row("MVWP", 0x35, NONE, "11+4I", per_i(11, 4)),
        row("RTN", 0x37, NONE, "4", fixed(4)),
        row("JRZP", 0x38, REL_PLUS, "7", if_taken(4, 3)),
        row("JRZM", 0x39, REL_MINUS, "7", if_taken(4, 3)),
        row("JRCP", 0x3A, REL_PLUS, "7", if_taken(4, 3)),
        row("JRCM", 0x3B, REL_MINUS, "7", if_taken(4, 3)),
        row("INCI", 0x40, NONE, "4", fixed(4)),
        row("DECI", 0x41, NONE, "4", fixed(4)),
        row("INCA", 0x42, NONE, "4", fixed(4)),
        row("DECA", 0x43, NONE, "4", fixed(4)),
        row("ADM", 0x44, NONE, "3", fixed(3)),
        row("SBM", 0x45, NONE, "3", fixed(3)),
        row("ANMA", 0x46, NONE, "3", fixed(3)),
        row("ORMA", 0x47, NONE, "3", fixed(3)),
        row("INCK", 0x48, NONE, "4", fixed(4)),
        row("DECK", 0x49, NONE, "4", fixed(4)),
        row("INCM", 0x4A, NONE, "4", fixed(4)),
        row("DECM", 0x4B, NONE, "4", fixed(4)),
        row("INA", 0x4C, NONE, "2", fixed(2)),
        row("NOPW", 0x4D, NONE, "2", fixed(2)),
        row("WAIT", 0x4E, IMM8, "6+n", {6, T::PLUS_N, 1}),
        // The listing's 1+4I is the older formula. The model probes Xin up
        // to I+1 times at 4 cycles each, plus 1: 5 when the level is there
        // at once, 5+4I when it times out.
        row("CUP", 0x4F, NONE, "1+4I", {1, T::PER_PROBE, 4}),
        row("INCP", 0x50, NONE, "2", fixed(2)),
        row("DECP", 0x51, NONE, "2", fixed(2)),
        row("STD", 0x52, NONE, "2", fixed(2)),
        row("MVDM", 0x53, NONE, "3", fixed(3)),
        with_data_byte(row("READM", 0x54, NONE, "3", fixed(3))),
        with_data_byte(row("MVMP", 0x54, NONE, "3", fixed(3))),
        row("MVMD", 0x55, NONE, "3", fixed(3)),
        with_data_byte(row("READ", 0x56, NONE, "3", fixed(3))),
        with_data_byte(row("LDPC", 0x56, NONE, "3", fixed(3))),
        row("LDD", 0x57, NONE, "3", fixed(3)),
        row("SWP", 0x58, NONE, "2", fixed(2)),
        row("LDM", 0x59, NONE, "2", fixed(2)),
        row("SL", 0x5A, NONE, "2", fixed(2)),
        row("POP", 0x5B, NONE, "2", fixed(2)),
        row("OUTA", 0x5D, NONE, "3", fixed(3)),
        row("OUTF", 0x5F, NONE, "3", fixed(3)),
        row("ANIM", 0x60, IMM8, "4", fixed(4)),
        row("ORIM", 0x61, IMM8, "4", fixed(4)),
        row("TSIM", 0x62, IMM8, "4", fixed(4)),
        row("CPIM", 0x63, IMM8, "4", fixed(4)),
        row("ANIA", 0x64, IMM8, "4", fixed(4)),
        row("ORIA", 0x65, IMM8, "4", fixed(4)),
        row("TSIA", 0x66, IMM8, "4", fixed(4)),
        row("CPIA", 0x67, IMM8, "4", fixed(4)),
        // CASE: no listing text; 7 cycles per entry compared.
        row("CASE", 0x69, K::OPERAND_NONE_ALT, "", {5, T::PER_ENTRY, 7}),
        row("CASE2", 0x69, K::OPERAND_NONE_ALT, "", {5, T::PER_ENTRY, 7}),
        row("TEST", 0x6B, IMM8, "4", fixed(4)),
        // As CUP: the listing shows 1+4I, the model counts 1+4 per probe.
        row("CDN", 0x6F, NONE, "1+4I", {1, T::PER_PROBE, 4}),
        row("ADIM", 0x70, IMM8, "4", fixed(4)),
        row("SBIM", 0x71, IMM8, "4", fixed(4)),
        // Not modelled: the CPU stops before it and spends nothing.
        row("LIIH", 0x72, IMM8, "2", fixed(0)),
        row("ADIA", 0x74, IMM8, "4", fixed(4)),
        row("SBIA", 0x75, IMM8, "4", fixed(4)),
        row("CALL", 0x78, ADDR16, "8", fixed(8)),
        row("JP", 0x79, ADDR16, "6", fixed(6)),
        // PTC and its other names: no listing text; 9 cycles.
        row("CASE1", 0x7A, K::OPERAND_IMM8_ADDR16, "", fixed(9)),
        row("SET", 0x7A, K::OPERAND_IMM8_ADDR16, "", fixed(9)),
        row("PTC", 0x7A, K::OPERAND_IMM8_ADDR16, "", fixed(9)),
        // The run ends at HALT; no listing text, no cycles.
        row("HALT", 0x7B, NONE, "", fixed(0)),
        // Conditional absolute jumps cost the same both ways.
        row("JPNZ", 0x7C, ADDR16, "6", fixed(6)),
        row("JPNC", 0x7D, ADDR16, "6", fixed(6)),
        row("JPZ", 0x7E, ADDR16, "6", fixed(6)),
        row("JPC", 0x7F, ADDR16, "6", fixed(6)),
        row("LP", 0x80, K::OPERAND_LP6, "2", fixed(2)),
        row("INCJ", 0xC0, NONE, "4", fixed(4)),
        row("DECJ", 0xC1, NONE, "4", fixed(4)),
        row("INCB", 0xC2, NONE, "4", fixed(4)),
        row("DECB", 0xC3, NONE, "4", fixed(4)),
        row("ADCM", 0xC4, NONE, "3", fixed(3)),
        row("SBCM", 0xC5, NONE, "3", fixed(3)),
        row("TSMA", 0xC6, NONE, "3", fixed(3)),
        row("CPMA", 0xC7, NONE, "3", fixed(3)),
        row("INCL", 0xC8, NONE, "4", fixed(4)),
        row("DECL", 0xC9, NONE, "4", fixed(4)),
        row("INCN", 0xCA, NONE, "4", fixed(4)),
        row("DECN", 0xCB, NONE, "4", fixed(4)),
        row("INB", 0xCC, NONE, "2", fixed(2)),
        row("NOPT", 0xCE, NONE, "3", fixed(3)),
        row("SC", 0xD0, NONE, "2", fixed(2)),
        row("RC", 0xD1, NONE, "2", fixed(2)),
        row("SR", 0xD2, NONE, "2", fixed(2)),
        row("ANID", 0xD4, IMM8, "6", fixed(6)),
        row("ORID", 0xD5, IMM8, "6", fixed(6)),
        row("TSID", 0xD6, IMM8, "6", fixed(6)),
        row("CPID", 0xD6, IMM8, "6", fixed(6)),
        row("LEAVE", 0xD8, NONE, "2", fixed(2)),
        row("EXAB", 0xDA, NONE, "3", fixed(3)),
        row("EXAM", 0xDB, NONE, "3", fixed(3)),
        row("OUTB", 0xDD, NONE, "2", fixed(2)),
        row("OUTC", 0xDF, NONE, "2", fixed(2)),
        row("CAL", 0xE0, K::OPERAND_CAL13, "7", fixed(7)),
    }};
}();

// ---- Operand rules ----------------------------------------------------------

// A relative jump at address with distance byte n goes to address+1+n
// (forward forms) or address+1-n (backward forms). The true value, without
// 16-bit wrap: the CPU wraps it, the disassembler checks it for range.
constexpr std::int32_t relative_target(std::int32_t address, std::uint8_t n, bool forward) {
    return forward ? address + 1 + n : address + 1 - n;
}

// The distance byte that reaches target from a relative jump at address:
// forward 1 to 256 bytes ahead, backward from the jump itself up to 254
// bytes behind it (distance 1 to 255); nothing when it cannot.
constexpr std::optional<std::uint8_t> relative_distance(std::int32_t address, std::int32_t target, bool forward) {
    if (forward) {
        if (!(address < target && target - address <= 256)) return std::nullopt;
        return static_cast<std::uint8_t>(target - address - 1);
    }
    if (!(target <= address && address - target <= 254)) return std::nullopt;
    return static_cast<std::uint8_t>(address - target + 1);
}

constexpr bool is_forward(OperandKind kind) { return kind == OperandKind::OPERAND_REL_PLUS; }

// Whether a 16-bit operand is an address that control goes to (JP, the
// conditional jumps, CALL). LIDP, opcode 10, is the one row whose 16-bit
// operand is a data address.
inline constexpr std::uint8_t LIDP_OPCODE = 0x10;
constexpr bool jumps_to_operand(const OpcodeEntry& entry) {
    return entry.operand_kind == OperandKind::OPERAND_ADDR16 && entry.opcode != LIDP_OPCODE;
}

// CAL: opcodes E0-FF; the low five opcode bits are bits 12-8 of the target,
// the second byte bits 7-0.
inline constexpr std::uint8_t CAL_OPCODE = 0xE0;
inline constexpr std::uint32_t CAL_TARGET_LIMIT = 0x2000;
constexpr std::uint16_t cal_target(std::uint8_t opcode, std::uint8_t low) {
    return static_cast<std::uint16_t>((opcode & 0x1F) << 8 | low);
}
constexpr std::uint8_t cal_opcode(std::uint16_t target) {
    return static_cast<std::uint8_t>(CAL_OPCODE | (target >> 8 & 0x1F));
}

// LP: opcodes 80-BF; the low six opcode bits are the value for P.
inline constexpr std::uint8_t LP_OPCODE = 0x80;
inline constexpr std::uint32_t LP_OPERAND_LIMIT = 0x40;
constexpr std::uint8_t lp_operand(std::uint8_t opcode) { return opcode & 0x3F; }
constexpr std::uint8_t lp_opcode(std::uint8_t operand) { return static_cast<std::uint8_t>(LP_OPCODE | (operand & 0x3F)); }

// ---- Reading machine code back ------------------------------------------------

// The row that names each opcode byte when machine code is read back, or -1
// for a byte that no row has. Opcodes that several rows share are named by
// their usual mnemonic: 35 DATA, 54 MVMP, 56 LDPC, 69 CASE, 7A PTC, D6 TSID.
// LP covers 80-BF and CAL E0-FF, their operand bits in the opcode.
inline constexpr std::array<std::int16_t, 256> OPCODE_ROW_OF_BYTE = [] {
    std::array<std::int16_t, 256> rows{};
    for (auto& r : rows) r = -1;
    constexpr std::string_view preferred[] = {"DATA", "MVMP", "LDPC", "CASE", "PTC", "TSID"};
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        const OpcodeEntry& e = OPCODE_TABLE[row];
        std::size_t span = 1;
        if (e.operand_kind == OperandKind::OPERAND_LP6) span = LP_OPERAND_LIMIT;
        if (e.operand_kind == OperandKind::OPERAND_CAL13) span = 0x100 - CAL_OPCODE;
        bool is_preferred = false;
        for (std::string_view name : preferred) is_preferred = is_preferred || name == e.mnemonic;
        for (std::size_t b = e.opcode; b < e.opcode + span; ++b) {
            if (rows[b] < 0 || is_preferred) rows[b] = static_cast<std::int16_t>(row);
        }
    }
    return rows;
}();

// The row naming an opcode byte, or nullptr for a byte that no row has.
constexpr const OpcodeEntry* row_of_byte(std::uint8_t byte) {
    const std::int16_t row = OPCODE_ROW_OF_BYTE[byte];
    return row < 0 ? nullptr : &OPCODE_TABLE[static_cast<std::size_t>(row)];
}

// Bytes the CPU takes for each opcode byte: its row's run_length, 1 for a
// byte that no row has.
inline constexpr std::array<std::uint8_t, 256> RUN_LENGTH_OF_BYTE = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (std::size_t b = 0; b < lengths.size(); ++b) {
        const std::int16_t row = OPCODE_ROW_OF_BYTE[b];
        lengths[b] = row < 0 ? 1 : OPCODE_TABLE[static_cast<std::size_t>(row)].run_length;
    }
    return lengths;
}();

// The row of a mnemonic, for use at compile time (the assembler looks
// mnemonics up with find_opcode).
consteval const OpcodeEntry& row_named(std::string_view mnemonic) {
    for (const OpcodeEntry& e : OPCODE_TABLE) {
        if (e.mnemonic == mnemonic) return e;
    }
    throw "no row has this mnemonic";
}

// Cycle text of a CycleText index; the empty text for an index out of range.
constexpr std::string_view cycle_text(std::uint16_t cycle_index) {
    return cycle_index < CYCLE_TEXT.size() ? CYCLE_TEXT[cycle_index] : std::string_view{};
}

}  // namespace kestrive
