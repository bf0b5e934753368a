// The SC61860 instruction set, the one place that says what each
// instruction is: one constant row per accepted mnemonic, in ascending
// opcode order, with its encoding, the cycle text the listing prints, the
// count the CPU model spends, the bytes it takes at run time and what it
// does (its effect on the flags and the registers); and the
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

// How an instruction leaves the flag C or Z: as it was, computed from what
// the instruction did (how says from what), or forced to 1 or 0.
enum class FlagEffect : std::uint8_t { KEPT, FROM_RESULT, SET, CLEARED };

struct FlagRule {
    FlagEffect effect = FlagEffect::KEPT;
    std::string_view how;  // for FROM_RESULT: when the flag ends as 1
};

// What an instruction may change besides PC and the flags, one bit each.
// The cells at P or Q are the ones the instruction addresses through the
// pointer; when a pointer addresses a register cell (00-0B), that register
// changes instead, which the bits cannot tell.
namespace changes {
inline constexpr std::uint32_t P = 1u << 0;
inline constexpr std::uint32_t Q = 1u << 1;
inline constexpr std::uint32_t R = 1u << 2;
inline constexpr std::uint32_t DP = 1u << 3;
inline constexpr std::uint32_t X = 1u << 4;
inline constexpr std::uint32_t Y = 1u << 5;
inline constexpr std::uint32_t I = 1u << 6;
inline constexpr std::uint32_t J = 1u << 7;
inline constexpr std::uint32_t A = 1u << 8;
inline constexpr std::uint32_t B = 1u << 9;
inline constexpr std::uint32_t K = 1u << 10;
inline constexpr std::uint32_t L = 1u << 11;
inline constexpr std::uint32_t M = 1u << 12;
inline constexpr std::uint32_t N = 1u << 13;
inline constexpr std::uint32_t PTC_COUNT = 1u << 14;  // the count PTC leaves for CASE
inline constexpr std::uint32_t RAM_AT_P = 1u << 15;   // internal RAM addressed by P
inline constexpr std::uint32_t RAM_AT_Q = 1u << 16;   // internal RAM addressed by Q
inline constexpr std::uint32_t STACK = 1u << 17;      // internal RAM at or just below R
inline constexpr std::uint32_t MEMORY = 1u << 18;     // external memory
inline constexpr std::uint32_t PORT = 1u << 19;       // an output port

struct Name {
    std::uint32_t bit;
    std::string_view name;
};
// Every bit with the name the manual gives it, in the manual's order.
inline constexpr std::array<Name, 20> NAMES = {{{P, "P"},
                                                {Q, "Q"},
                                                {R, "R"},
                                                {DP, "DP"},
                                                {X, "X"},
                                                {Y, "Y"},
                                                {I, "I"},
                                                {J, "J"},
                                                {A, "A"},
                                                {B, "B"},
                                                {K, "K"},
                                                {L, "L"},
                                                {M, "M"},
                                                {N, "N"},
                                                {PTC_COUNT, "the PTC count"},
                                                {RAM_AT_P, "internal RAM at P"},
                                                {RAM_AT_Q, "internal RAM at Q"},
                                                {STACK, "the stack"},
                                                {MEMORY, "external memory"},
                                                {PORT, "an output port"}}};
}  // namespace changes

// The way a block instruction walks through its bytes.
enum class BlockDirection : std::uint8_t { NONE, UP, DOWN };

// What an instruction does, for the manual and for the tests that hold the
// CPU model to it: one line in words ("<-" is an assignment, "<->" an
// exchange, "(x)" the internal-RAM cell x, "[x]" the memory byte x), the
// two flags, what else changes, and the direction of a block instruction.
struct Effect {
    std::string_view does;
    FlagRule c;
    FlagRule z;
    std::uint32_t changes = 0;
    BlockDirection direction = BlockDirection::NONE;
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
    Effect effect;                // what it does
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
                          CycleRule cycles, Effect effect) {
    const std::uint8_t length = length_of_kind(kind);
    return {mnemonic, opcode, length, kind, text, index_of_text(text), cycles, length, effect};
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

constexpr Effect does(std::string_view text, FlagRule c = {}, FlagRule z = {}, std::uint32_t changed = 0,
                      BlockDirection direction = BlockDirection::NONE) {
    return {text, c, z, changed, direction};
}

// The ways the rows set their flags.
using F = FlagEffect;
inline constexpr FlagRule KEPT{};
inline constexpr FlagRule C_CARRY{F::FROM_RESULT, "1 when the sum passes FF"};
inline constexpr FlagRule C_BORROW{F::FROM_RESULT, "1 when the subtraction borrows (what is taken away is larger)"};
inline constexpr FlagRule C_BELOW{F::FROM_RESULT, "1 when the first is below the second, unsigned"};
inline constexpr FlagRule C_UP{F::FROM_RESULT, "1 when the register went from FF to 00"};
inline constexpr FlagRule C_DOWN{F::FROM_RESULT, "1 when the register went from 00 to FF"};
inline constexpr FlagRule C_DECIMAL{F::FROM_RESULT, "the decimal carry out of the most significant byte"};
inline constexpr FlagRule C_DECIMAL_BORROW{F::FROM_RESULT, "the decimal borrow out of the most significant byte"};
inline constexpr FlagRule C_WORD{F::FROM_RESULT, "1 when the 16-bit sum passes FFFF"};
inline constexpr FlagRule C_WORD_BORROW{F::FROM_RESULT, "1 when BA is larger than the 16-bit value"};
inline constexpr FlagRule C_BIT7{F::FROM_RESULT, "the old bit 7 of A"};
inline constexpr FlagRule C_BIT0{F::FROM_RESULT, "the old bit 0 of A"};
inline constexpr FlagRule C_RAN_OUT{F::FROM_RESULT, "1 when the counter went from 00 to FF"};
inline constexpr FlagRule C_ONE{F::SET, ""};
inline constexpr FlagRule C_ZERO{F::CLEARED, ""};
inline constexpr FlagRule Z_RESULT{F::FROM_RESULT, "1 when the result is 00"};
inline constexpr FlagRule Z_ALL_ZERO{F::FROM_RESULT, "1 when every result byte is 00"};
inline constexpr FlagRule Z_EQUAL{F::FROM_RESULT, "1 when the two are equal"};
inline constexpr FlagRule Z_AND{F::FROM_RESULT, "1 when the AND is 00"};
inline constexpr FlagRule Z_READ{F::FROM_RESULT, "1 when the byte read is 00"};
inline constexpr FlagRule Z_TIMEOUT{F::FROM_RESULT, "1 when every probe missed the level, 0 when one found it"};
inline constexpr FlagRule Z_MATCH{F::FROM_RESULT,
                                  "1 when an entry matched, 0 when none did; unchanged when the count is 0"};
inline constexpr FlagRule Z_ONE{F::SET, ""};

namespace ch = changes;
inline constexpr BlockDirection UP = BlockDirection::UP, DOWN = BlockDirection::DOWN;

// The effects of the opcodes that several rows name.
inline constexpr Effect DATA_EFFECT =
    does("copies the I+1 bytes from [BA] on to the cells from P on; P ends one past its block, BA on the last "
         "byte read",
         KEPT, KEPT, ch::RAM_AT_P | ch::P | ch::A | ch::B, UP);
inline constexpr Effect READM_EFFECT =
    does("(P) <- the byte after the opcode, which the CPU then skips", KEPT, KEPT, ch::RAM_AT_P);
inline constexpr Effect READ_EFFECT =
    does("A <- the byte after the opcode, which the CPU then skips", KEPT, KEPT, ch::A);
inline constexpr Effect CASE_EFFECT =
    does("jumps to the target of the first entry in the table after it whose value is A, or to the table's "
         "default; the last PTC gave the number of entries",
         KEPT, Z_MATCH);
inline constexpr Effect PTC_EFFECT =
    does("keeps n as the number of entries for the CASE that follows and pushes nm as two bytes, R <- R-2, for "
         "the chosen routine to return to",
         KEPT, KEPT, ch::PTC_COUNT | ch::R | ch::STACK);
// CPID has TSID's opcode, so it tests too; it does not compare.
inline constexpr Effect TSID_EFFECT =
    does("tests [DP] AND n, and copies [DP] into the cell below the top of the stack, (R-1)", KEPT, Z_AND, ch::STACK);

}  // namespace isa_detail

inline constexpr std::array<OpcodeEntry, OPCODE_TABLE_ROWS> OPCODE_TABLE = [] {
    using namespace isa_detail;
    constexpr K NONE = K::OPERAND_NONE, IMM8 = K::OPERAND_IMM8, ADDR16 = K::OPERAND_ADDR16,
                REL_PLUS = K::OPERAND_REL_PLUS, REL_MINUS = K::OPERAND_REL_MINUS;
    // Mnemonic, opcode, operand kind, listing text, the model's count; then
    // what the instruction does, which the manual page kestrive-isa(7) is
    // generated from and the CPU tests hold the model to.
    return std::array<OpcodeEntry, OPCODE_TABLE_ROWS>{{
        row("LII", 0x00, IMM8, "4", fixed(4),
            does("I <- n", KEPT, KEPT, ch::I)),
        row("LIJ", 0x01, IMM8, "4", fixed(4),
            does("J <- n", KEPT, KEPT, ch::J)),
        row("LIA", 0x02, IMM8, "4", fixed(4),
            does("A <- n", KEPT, KEPT, ch::A)),
        row("LIB", 0x03, IMM8, "4", fixed(4),
            does("B <- n", KEPT, KEPT, ch::B)),
        row("IX", 0x04, NONE, "6", fixed(6),
            does("X <- X+1, then DP <- X and Q <- 05", KEPT, KEPT, ch::X | ch::DP | ch::Q)),
        row("DX", 0x05, NONE, "6", fixed(6),
            does("X <- X-1, then DP <- X and Q <- 05", KEPT, KEPT, ch::X | ch::DP | ch::Q)),
        row("IY", 0x06, NONE, "6", fixed(6),
            does("Y <- Y+1, then DP <- Y and Q <- 07", KEPT, KEPT, ch::Y | ch::DP | ch::Q)),
        row("DY", 0x07, NONE, "6", fixed(6),
            does("Y <- Y-1, then DP <- Y and Q <- 07", KEPT, KEPT, ch::Y | ch::DP | ch::Q)),
        row("MVW", 0x08, NONE, "5+2I", per_i(5, 2),
            does("copies the I+1 cells from Q on to the cells from P on; P and Q end one past their blocks",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P | ch::Q, UP)),
        row("EXW", 0x09, NONE, "6+3I", per_i(6, 3),
            does("exchanges the I+1 cells from P on with the cells from Q on; P and Q end one past their blocks",
                 KEPT, KEPT, ch::RAM_AT_P | ch::RAM_AT_Q | ch::P | ch::Q, UP)),
        row("MVB", 0x0A, NONE, "5+2J", per_j(5, 2),
            does("copies the J+1 cells from Q on to the cells from P on; P and Q end one past their blocks",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P | ch::Q, UP)),
        row("EXB", 0x0B, NONE, "6+3J", per_j(6, 3),
            does("exchanges the J+1 cells from P on with the cells from Q on; P and Q end one past their blocks",
                 KEPT, KEPT, ch::RAM_AT_P | ch::RAM_AT_Q | ch::P | ch::Q, UP)),
        row("ADN", 0x0C, NONE, "7+3I", per_i(7, 3),
            does("adds A to the packed decimal number of I+1 bytes that has its lowest byte at P and runs down; P <- "
                 "P-(I+1)",
                 C_DECIMAL, Z_ALL_ZERO, ch::RAM_AT_P | ch::P, DOWN)),
        row("SBN", 0x0D, NONE, "7+3I", per_i(7, 3),
            does("subtracts A from the packed decimal number of I+1 bytes that has its lowest byte at P and runs "
                 "down; P <- P-(I+1)",
                 C_DECIMAL_BORROW, Z_ALL_ZERO, ch::RAM_AT_P | ch::P, DOWN)),
        row("ADW", 0x0E, NONE, "7+3I", per_i(7, 3),
            does("adds the decimal number of I+1 bytes down from Q to the one down from P; P <- P-(I+1), Q <- "
                 "Q-(I+2)",
                 C_DECIMAL, Z_ALL_ZERO, ch::RAM_AT_P | ch::P | ch::Q, DOWN)),
        row("SBW", 0x0F, NONE, "7+3I", per_i(7, 3),
            does("subtracts the decimal number of I+1 bytes down from Q from the one down from P; P <- P-(I+1), Q <- "
                 "Q-(I+2)",
                 C_DECIMAL_BORROW, Z_ALL_ZERO, ch::RAM_AT_P | ch::P | ch::Q, DOWN)),
        row("LIDP", 0x10, ADDR16, "8", fixed(8),
            does("DP <- nm", KEPT, KEPT, ch::DP)),
        row("LIDL", 0x11, IMM8, "5", fixed(5),
            does("the low byte of DP <- n; its high byte stays", KEPT, KEPT, ch::DP)),
        row("LIP", 0x12, IMM8, "4", fixed(4),
            does("P <- n AND 7F", KEPT, KEPT, ch::P)),
        row("LIQ", 0x13, IMM8, "4", fixed(4),
            does("Q <- n AND 7F", KEPT, KEPT, ch::Q)),
        row("ADB", 0x14, NONE, "5", fixed(5),
            does("adds BA to the 16-bit value in (P) (low byte) and (P+1) (high byte); P <- P+1",
                 C_WORD, Z_ALL_ZERO, ch::RAM_AT_P | ch::P)),
        row("SBB", 0x15, NONE, "5", fixed(5),
            does("subtracts BA from the 16-bit value in (P) (low byte) and (P+1) (high byte); P <- P+1",
                 C_WORD_BORROW, Z_ALL_ZERO, ch::RAM_AT_P | ch::P)),
        row("MVWD", 0x18, NONE, "5+4I", per_i(5, 4),
            does("copies the I+1 bytes from [DP] on to the cells from P on; P ends one past its block, DP on the "
                 "last byte read",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P | ch::DP, UP)),
        row("EXWD", 0x19, NONE, "7+6I", per_i(7, 6),
            does("exchanges the I+1 cells from P on with the bytes from [DP] on; P ends one past its block, DP on "
                 "the last byte",
                 KEPT, KEPT, ch::RAM_AT_P | ch::MEMORY | ch::P | ch::DP, UP)),
        row("MVBD", 0x1A, NONE, "5+4J", per_j(5, 4),
            does("copies the J+1 bytes from [DP] on to the cells from P on; P ends one past its block, DP on the "
                 "last byte read",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P | ch::DP, UP)),
        row("EXBD", 0x1B, NONE, "7+6J", per_j(7, 6),
            does("exchanges the J+1 cells from P on with the bytes from [DP] on; P ends one past its block, DP on "
                 "the last byte",
                 KEPT, KEPT, ch::RAM_AT_P | ch::MEMORY | ch::P | ch::DP, UP)),
        row("SRW", 0x1C, NONE, "5+I", per_i(5, 1),
            does("shifts the number in the I+1 cells from P on (most significant byte at P) right by one hex digit, "
                 "a 0 digit entering at the top; P <- P+I+1",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P, UP)),
        row("SLW", 0x1D, NONE, "5+I", per_i(5, 1),
            does("shifts the number of I+1 bytes that has its lowest byte at P and runs down left by one hex digit, "
                 "a 0 digit entering at the bottom; P <- P-(I+1)",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P, DOWN)),
        row("FILM", 0x1E, NONE, "5+I", per_i(5, 1),
            does("writes A into the I+1 cells from P on; P ends one past them",
                 KEPT, KEPT, ch::RAM_AT_P | ch::P, UP)),
        row("FILD", 0x1F, NONE, "4+3I", per_i(4, 3),
            does("writes A into the I+1 bytes from [DP] on; DP ends on the last one",
                 KEPT, KEPT, ch::MEMORY | ch::DP, UP)),
        row("LDP", 0x20, NONE, "2", fixed(2),
            does("A <- P", KEPT, KEPT, ch::A)),
        row("LDQ", 0x21, NONE, "2", fixed(2),
            does("A <- Q", KEPT, KEPT, ch::A)),
        row("LDR", 0x22, NONE, "2", fixed(2),
            does("A <- R", KEPT, KEPT, ch::A)),
        row("CLRA", 0x23, NONE, "2", fixed(2),
            does("A <- 00", KEPT, KEPT, ch::A)),
        row("IXL", 0x24, NONE, "7", fixed(7),
            does("X <- X+1, DP <- X and Q <- 05, then A <- [DP]", KEPT, KEPT, ch::X | ch::DP | ch::Q | ch::A)),
        row("DXL", 0x25, NONE, "7", fixed(7),
            does("X <- X-1, DP <- X and Q <- 05, then A <- [DP]", KEPT, KEPT, ch::X | ch::DP | ch::Q | ch::A)),
        row("IYS", 0x26, NONE, "7", fixed(7),
            does("Y <- Y+1, DP <- Y and Q <- 07, then [DP] <- A", KEPT, KEPT, ch::Y | ch::DP | ch::Q | ch::MEMORY)),
        row("DYS", 0x27, NONE, "7", fixed(7),
            does("Y <- Y-1, DP <- Y and Q <- 07, then [DP] <- A", KEPT, KEPT, ch::Y | ch::DP | ch::Q | ch::MEMORY)),
        // Conditional relative jumps: the listing shows the taken count.
        row("JRNZP", 0x28, REL_PLUS, "7", if_taken(4, 3),
            does("jumps forward to the target when Z is 0")),
        row("JRNZM", 0x29, REL_MINUS, "7", if_taken(4, 3),
            does("jumps back to the target when Z is 0")),
        row("JRNCP", 0x2A, REL_PLUS, "7", if_taken(4, 3),
            does("jumps forward to the target when C is 0")),
        row("JRNCM", 0x2B, REL_MINUS, "7", if_taken(4, 3),
            does("jumps back to the target when C is 0")),
        row("JRP", 0x2C, REL_PLUS, "7", if_taken(4, 3),
            does("jumps forward to the target")),
        row("JRM", 0x2D, REL_MINUS, "7", if_taken(4, 3),
            does("jumps back to the target")),
        // The listing shows the looping count; leaving the loop costs 7.
        row("LOOP", 0x2F, REL_MINUS, "10", if_taken(7, 3),
            does("counts the byte on top of the stack, (R), down by one and jumps back to the target, unless it went "
                 "from 00 to FF: then it goes on with R <- R+1, dropping the counter",
                 C_RAN_OUT, Z_RESULT, ch::STACK | ch::R)),
        row("STP", 0x30, NONE, "2", fixed(2),
            does("P <- A AND 7F", KEPT, KEPT, ch::P)),
        row("STQ", 0x31, NONE, "2", fixed(2),
            does("Q <- A AND 7F", KEPT, KEPT, ch::Q)),
        row("STR", 0x32, NONE, "2", fixed(2),
            does("R <- A AND 7F", KEPT, KEPT, ch::R)),
        row("PUSH", 0x34, NONE, "3", fixed(3),
            does("R <- R-1, then (R) <- A", KEPT, KEPT, ch::R | ch::STACK)),
        row("RST", 0x35, NONE, "11+4I", per_i(11, 4),
            DATA_EFFECT),
        row("DATA", 0x35, NONE, "11+4I", per_i(11, 4),
            DATA_EFFECT),
        row("MVWP", 0x35, NONE, "11+4I", per_i(11, 4),
            DATA_EFFECT),
        row("RTN", 0x37, NONE, "4", fixed(4),
            does("returns: PC <- (R+1):(R), then R <- R+2", KEPT, KEPT, ch::R)),
        row("JRZP", 0x38, REL_PLUS, "7", if_taken(4, 3),
            does("jumps forward to the target when Z is 1")),
        row("JRZM", 0x39, REL_MINUS, "7", if_taken(4, 3),
            does("jumps back to the target when Z is 1")),
        row("JRCP", 0x3A, REL_PLUS, "7", if_taken(4, 3),
            does("jumps forward to the target when C is 1")),
        row("JRCM", 0x3B, REL_MINUS, "7", if_taken(4, 3),
            does("jumps back to the target when C is 1")),
        row("INCI", 0x40, NONE, "4", fixed(4),
            does("I <- I+1; Q <- 00", C_UP, Z_RESULT, ch::I | ch::Q)),
        row("DECI", 0x41, NONE, "4", fixed(4),
            does("I <- I-1; Q <- 00", C_DOWN, Z_RESULT, ch::I | ch::Q)),
        row("INCA", 0x42, NONE, "4", fixed(4),
            does("A <- A+1; Q <- 02", C_UP, Z_RESULT, ch::A | ch::Q)),
        row("DECA", 0x43, NONE, "4", fixed(4),
            does("A <- A-1; Q <- 02", C_DOWN, Z_RESULT, ch::A | ch::Q)),
        row("ADM", 0x44, NONE, "3", fixed(3),
            does("(P) <- (P) + A", C_CARRY, Z_RESULT, ch::RAM_AT_P)),
        row("SBM", 0x45, NONE, "3", fixed(3),
            does("(P) <- (P) - A", C_BORROW, Z_RESULT, ch::RAM_AT_P)),
        row("ANMA", 0x46, NONE, "3", fixed(3),
            does("(P) <- (P) AND A", KEPT, Z_RESULT, ch::RAM_AT_P)),
        row("ORMA", 0x47, NONE, "3", fixed(3),
            does("(P) <- (P) OR A", KEPT, Z_RESULT, ch::RAM_AT_P)),
        row("INCK", 0x48, NONE, "4", fixed(4),
            does("K <- K+1; Q <- 08", C_UP, Z_RESULT, ch::K | ch::Q)),
        row("DECK", 0x49, NONE, "4", fixed(4),
            does("K <- K-1; Q <- 08", C_DOWN, Z_RESULT, ch::K | ch::Q)),
        row("INCM", 0x4A, NONE, "4", fixed(4),
            does("M <- M+1; Q <- 0A", C_UP, Z_RESULT, ch::M | ch::Q)),
        row("DECM", 0x4B, NONE, "4", fixed(4),
            does("M <- M-1; Q <- 0A", C_DOWN, Z_RESULT, ch::M | ch::Q)),
        row("INA", 0x4C, NONE, "2", fixed(2),
            does("A <- what the input lines of port IA show", KEPT, Z_READ, ch::A)),
        row("NOPW", 0x4D, NONE, "2", fixed(2),
            does("nothing")),
        row("WAIT", 0x4E, IMM8, "6+n", {6, T::PLUS_N, 1},
            does("nothing, for 6+n cycles")),
        // The listing's 1+4I is the older formula. The model probes Xin up
        // to I+1 times at 4 cycles each, plus 1: 5 when the level is there
        // at once, 5+4I when it times out.
        row("CUP", 0x4F, NONE, "1+4I", {1, T::PER_PROBE, 4},
            does("waits for Xin to be 1: probes it up to I+1 times, P <- P+1 at each probe", KEPT, Z_TIMEOUT, ch::P)),
        row("INCP", 0x50, NONE, "2", fixed(2),
            does("P <- P+1", KEPT, KEPT, ch::P)),
        row("DECP", 0x51, NONE, "2", fixed(2),
            does("P <- P-1", KEPT, KEPT, ch::P)),
        row("STD", 0x52, NONE, "2", fixed(2),
            does("[DP] <- A", KEPT, KEPT, ch::MEMORY)),
        row("MVDM", 0x53, NONE, "3", fixed(3),
            does("[DP] <- (P)", KEPT, KEPT, ch::MEMORY)),
        with_data_byte(row("READM", 0x54, NONE, "3", fixed(3),
                           READM_EFFECT)),
        with_data_byte(row("MVMP", 0x54, NONE, "3", fixed(3),
                           READM_EFFECT)),
        row("MVMD", 0x55, NONE, "3", fixed(3),
            does("(P) <- [DP]", KEPT, KEPT, ch::RAM_AT_P)),
        with_data_byte(row("READ", 0x56, NONE, "3", fixed(3),
                           READ_EFFECT)),
        with_data_byte(row("LDPC", 0x56, NONE, "3", fixed(3),
                           READ_EFFECT)),
        row("LDD", 0x57, NONE, "3", fixed(3),
            does("A <- [DP]", KEPT, KEPT, ch::A)),
        row("SWP", 0x58, NONE, "2", fixed(2),
            does("exchanges the two hex digits of A", KEPT, KEPT, ch::A)),
        row("LDM", 0x59, NONE, "2", fixed(2),
            does("A <- (P)", KEPT, KEPT, ch::A)),
        row("SL", 0x5A, NONE, "2", fixed(2),
            does("rotates A left through C: bit 7 goes to C, the old C into bit 0", C_BIT7, KEPT, ch::A)),
        row("POP", 0x5B, NONE, "2", fixed(2),
            does("A <- (R), then R <- R+1", KEPT, KEPT, ch::A | ch::R)),
        row("OUTA", 0x5D, NONE, "3", fixed(3),
            does("sends (5C) to port IA; Q <- 5C", KEPT, KEPT, ch::PORT | ch::Q)),
        row("OUTF", 0x5F, NONE, "3", fixed(3),
            does("sends (5E) to port F0; Q <- 5E", KEPT, KEPT, ch::PORT | ch::Q)),
        row("ANIM", 0x60, IMM8, "4", fixed(4),
            does("(P) <- (P) AND n", KEPT, Z_RESULT, ch::RAM_AT_P)),
        row("ORIM", 0x61, IMM8, "4", fixed(4),
            does("(P) <- (P) OR n", KEPT, Z_RESULT, ch::RAM_AT_P)),
        row("TSIM", 0x62, IMM8, "4", fixed(4),
            does("tests (P) AND n, storing nothing", KEPT, Z_AND)),
        row("CPIM", 0x63, IMM8, "4", fixed(4),
            does("compares (P) with n, storing nothing", C_BELOW, Z_EQUAL)),
        row("ANIA", 0x64, IMM8, "4", fixed(4),
            does("A <- A AND n", KEPT, Z_RESULT, ch::A)),
        row("ORIA", 0x65, IMM8, "4", fixed(4),
            does("A <- A OR n", KEPT, Z_RESULT, ch::A)),
        row("TSIA", 0x66, IMM8, "4", fixed(4),
            does("tests A AND n, storing nothing", KEPT, Z_AND)),
        row("CPIA", 0x67, IMM8, "4", fixed(4),
            does("compares A with n, storing nothing", C_BELOW, Z_EQUAL)),
        // CASE: no listing text; 7 cycles per entry compared.
        row("CASE", 0x69, K::OPERAND_NONE_ALT, "", {5, T::PER_ENTRY, 7},
            CASE_EFFECT),
        row("CASE2", 0x69, K::OPERAND_NONE_ALT, "", {5, T::PER_ENTRY, 7},
            CASE_EFFECT),
        row("TEST", 0x6B, IMM8, "4", fixed(4),
            does("tests the test byte AND n", KEPT, Z_AND)),
        // As CUP: the listing shows 1+4I, the model counts 1+4 per probe.
        row("CDN", 0x6F, NONE, "1+4I", {1, T::PER_PROBE, 4},
            does("waits for Xin to be 0: probes it up to I+1 times, P <- P+1 at each probe", KEPT, Z_TIMEOUT, ch::P)),
        row("ADIM", 0x70, IMM8, "4", fixed(4),
            does("(P) <- (P) + n", C_CARRY, Z_RESULT, ch::RAM_AT_P)),
        row("SBIM", 0x71, IMM8, "4", fixed(4),
            does("(P) <- (P) - n", C_BORROW, Z_RESULT, ch::RAM_AT_P)),
        // Not modelled: the CPU stops before it and spends nothing.
        row("LIIH", 0x72, IMM8, "2", fixed(0),
            does("not modelled: the simulator stops before it, and nothing changes")),
        row("ADIA", 0x74, IMM8, "4", fixed(4),
            does("A <- A + n", C_CARRY, Z_RESULT, ch::A)),
        row("SBIA", 0x75, IMM8, "4", fixed(4),
            does("A <- A - n", C_BORROW, Z_RESULT, ch::A)),
        row("CALL", 0x78, ADDR16, "8", fixed(8),
            does("pushes the address after it as two bytes, R <- R-2, and jumps to nm",
                 KEPT, KEPT, ch::R | ch::STACK)),
        row("JP", 0x79, ADDR16, "6", fixed(6),
            does("jumps to nm")),
        // PTC and its other names: no listing text; 9 cycles.
        row("CASE1", 0x7A, K::OPERAND_IMM8_ADDR16, "", fixed(9),
            PTC_EFFECT),
        row("SET", 0x7A, K::OPERAND_IMM8_ADDR16, "", fixed(9),
            PTC_EFFECT),
        row("PTC", 0x7A, K::OPERAND_IMM8_ADDR16, "", fixed(9),
            PTC_EFFECT),
        // The run ends at HALT; no listing text, no cycles.
        row("HALT", 0x7B, NONE, "", fixed(0),
            does("stops the CPU: the simulator ends the run")),
        // Conditional absolute jumps cost the same both ways.
        row("JPNZ", 0x7C, ADDR16, "6", fixed(6),
            does("jumps to nm when Z is 0")),
        row("JPNC", 0x7D, ADDR16, "6", fixed(6),
            does("jumps to nm when C is 0")),
        row("JPZ", 0x7E, ADDR16, "6", fixed(6),
            does("jumps to nm when Z is 1")),
        row("JPC", 0x7F, ADDR16, "6", fixed(6),
            does("jumps to nm when C is 1")),
        row("LP", 0x80, K::OPERAND_LP6, "2", fixed(2),
            does("P <- n, 00 to 3F", KEPT, KEPT, ch::P)),
        row("INCJ", 0xC0, NONE, "4", fixed(4),
            does("J <- J+1; Q <- 01", C_UP, Z_RESULT, ch::J | ch::Q)),
        row("DECJ", 0xC1, NONE, "4", fixed(4),
            does("J <- J-1; Q <- 01", C_DOWN, Z_RESULT, ch::J | ch::Q)),
        row("INCB", 0xC2, NONE, "4", fixed(4),
            does("B <- B+1; Q <- 03", C_UP, Z_RESULT, ch::B | ch::Q)),
        row("DECB", 0xC3, NONE, "4", fixed(4),
            does("B <- B-1; Q <- 03", C_DOWN, Z_RESULT, ch::B | ch::Q)),
        row("ADCM", 0xC4, NONE, "3", fixed(3),
            does("(P) <- (P) + A + C", C_CARRY, Z_RESULT, ch::RAM_AT_P)),
        row("SBCM", 0xC5, NONE, "3", fixed(3),
            does("(P) <- (P) - A - C", C_BORROW, Z_RESULT, ch::RAM_AT_P)),
        row("TSMA", 0xC6, NONE, "3", fixed(3),
            does("tests (P) AND A, storing nothing", KEPT, Z_AND)),
        row("CPMA", 0xC7, NONE, "3", fixed(3),
            does("compares (P) with A, storing nothing", C_BELOW, Z_EQUAL)),
        row("INCL", 0xC8, NONE, "4", fixed(4),
            does("L <- L+1; Q <- 09", C_UP, Z_RESULT, ch::L | ch::Q)),
        row("DECL", 0xC9, NONE, "4", fixed(4),
            does("L <- L-1; Q <- 09", C_DOWN, Z_RESULT, ch::L | ch::Q)),
        row("INCN", 0xCA, NONE, "4", fixed(4),
            does("N <- N+1; Q <- 0B", C_UP, Z_RESULT, ch::N | ch::Q)),
        row("DECN", 0xCB, NONE, "4", fixed(4),
            does("N <- N-1; Q <- 0B", C_DOWN, Z_RESULT, ch::N | ch::Q)),
        row("INB", 0xCC, NONE, "2", fixed(2),
            does("A <- what the input lines of port IB show", KEPT, Z_READ, ch::A)),
        row("NOPT", 0xCE, NONE, "3", fixed(3),
            does("nothing")),
        row("SC", 0xD0, NONE, "2", fixed(2),
            does("sets C, and Z too", C_ONE, Z_ONE)),
        row("RC", 0xD1, NONE, "2", fixed(2),
            does("clears C and sets Z", C_ZERO, Z_ONE)),
        row("SR", 0xD2, NONE, "2", fixed(2),
            does("rotates A right through C: bit 0 goes to C, the old C into bit 7", C_BIT0, KEPT, ch::A)),
        row("ANID", 0xD4, IMM8, "6", fixed(6),
            does("[DP] <- [DP] AND n", KEPT, Z_RESULT, ch::MEMORY)),
        row("ORID", 0xD5, IMM8, "6", fixed(6),
            does("[DP] <- [DP] OR n", KEPT, Z_RESULT, ch::MEMORY)),
        row("TSID", 0xD6, IMM8, "6", fixed(6),
            TSID_EFFECT),
        row("CPID", 0xD6, IMM8, "6", fixed(6),
            TSID_EFFECT),
        row("LEAVE", 0xD8, NONE, "2", fixed(2),
            does("(R) <- 00, so that the next LOOP leaves its loop", KEPT, KEPT, ch::STACK)),
        row("EXAB", 0xDA, NONE, "3", fixed(3),
            does("A <-> B", KEPT, KEPT, ch::A | ch::B)),
        row("EXAM", 0xDB, NONE, "3", fixed(3),
            does("A <-> (P)", KEPT, KEPT, ch::A | ch::RAM_AT_P)),
        row("OUTB", 0xDD, NONE, "2", fixed(2),
            does("sends (5D) to port IB; Q <- 5D", KEPT, KEPT, ch::PORT | ch::Q)),
        row("OUTC", 0xDF, NONE, "2", fixed(2),
            does("sends (5F) to the control port; Q <- 5F", KEPT, KEPT, ch::PORT | ch::Q)),
        row("CAL", 0xE0, K::OPERAND_CAL13, "7", fixed(7),
            does("pushes the address after it as two bytes, R <- R-2, and jumps to nm, 0000 to 1FFF",
                 KEPT, KEPT, ch::R | ch::STACK)),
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
