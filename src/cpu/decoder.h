// The decoder: what each of the 256 opcode bytes does, worked out at compile
// time from the shared instruction table. Every row's mnemonic is given an
// operation (the instruction group that runs it) and the constants that
// group needs; a byte then takes the operation of the row that names it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cpu/machine.h"
#include "statements/opcodes.h"

namespace kestrive::cpu {

// One operation per instruction group, or per instruction where the group
// is a single one.
enum class Op : std::uint8_t {
    ILLEGAL,         // no row
    UNMODELLED,      // LIIH
    LOAD_IMMEDIATE,  // LII LIJ LIA LIB: cell <- n
    STEP_INDEX,      // IX DX IY DY: X or Y (low cell in cell) +- 1, DP <- it
    STEP_INDEX_LOAD,   // IXL DXL: as STEP_INDEX, then A <- [DP]
    STEP_INDEX_STORE,  // IYS DYS: as STEP_INDEX, then [DP] <- A
    MOVE_BLOCK,        // MVW MVB: (P...) <- (Q...), count in cell
    EXCHANGE_BLOCK,    // EXW EXB
    BCD_A,             // ADN SBN
    BCD_Q,             // ADW SBW
    LOAD_DP,           // LIDP
    LOAD_DP_LOW,       // LIDL
    LOAD_P,            // LIP
    LOAD_Q,            // LIQ
    ADD_WORD,          // ADB SBB
    MOVE_FROM_MEMORY,  // MVWD MVBD
    EXCHANGE_MEMORY,   // EXWD EXBD
    SHIFT_RIGHT,       // SRW
    SHIFT_LEFT,        // SLW
    FILL_IRAM,         // FILM
    FILL_MEMORY,       // FILD
    A_FROM_P,          // LDP
    A_FROM_Q,          // LDQ
    A_FROM_R,          // LDR
    CLEAR_A,           // CLRA
    JUMP_RELATIVE,     // JRP JRM JRcc
    LOOP,
    P_FROM_A,  // STP
    Q_FROM_A,  // STQ
    R_FROM_A,  // STR
    PUSH,
    DATA,  // DATA MVWP RST
    RTN,
    INCREMENT,  // INCI ... DECN: cell +- 1
    ALU_P_A,    // ADM SBM ANMA ORMA ADCM SBCM TSMA CPMA: (P) with A
    ALU_P_IMM,  // ANIM ORIM TSIM CPIM ADIM SBIM: (P) with n
    ALU_A_IMM,  // ANIA ORIA TSIA CPIA ADIA SBIA: A with n
    ALU_DP_IMM,  // ANID ORID: [DP] with n
    TEST_MEMORY_COPY,  // TSID CPID
    INPUT,             // INA INB: A <- the input of the port whose latch is cell
    OUTPUT,            // OUTA OUTB OUTF OUTC: port <- (cell)
    NOTHING,           // NOPW NOPT
    WAIT,
    WAIT_XIN_HIGH,  // CUP
    WAIT_XIN_LOW,   // CDN
    STEP_P,         // INCP DECP
    STORE_A_MEMORY,  // STD: [DP] <- A
    STORE_P_MEMORY,  // MVDM: [DP] <- (P)
    READ_TO_P,       // READM MVMP: (P) <- the byte after the opcode
    LOAD_P_MEMORY,   // MVMD: (P) <- [DP]
    READ_TO_A,       // READ LDPC: A <- the byte after the opcode
    LOAD_A_MEMORY,   // LDD: A <- [DP]
    SWAP_DIGITS,     // SWP
    LOAD_A_IRAM,     // LDM: A <- (P)
    ROTATE_LEFT,     // SL
    ROTATE_RIGHT,    // SR
    POP,
    CASE,  // CASE CASE2
    TEST_INPUT,  // TEST
    CALL,
    JUMP_ABSOLUTE,  // JP JPcc
    PTC,            // PTC CASE1 SET
    HALT,
    LOAD_P_SHORT,  // LP: P <- opcode AND 3F
    SET_CARRY,     // SC
    RESET_CARRY,   // RC
    LEAVE,
    EXCHANGE_AB,  // EXAB
    EXCHANGE_AM,  // EXAM
    CAL,
};

enum class Cond : std::uint8_t { ALWAYS, IF_Z, IF_NZ, IF_C, IF_NC };

enum class Alu : std::uint8_t { NONE, ADD, ADD_CARRY, SUB, SUB_CARRY, AND, OR, TEST, COMPARE };

// What a mnemonic means. cycles is the whole count of a fixed-cost row and
// the fixed part of the others (the group adds what depends on I, J, n, a
// taken jump, a looping LOOP, the probes or the entries compared).
struct Semantics {
    std::string_view mnemonic;
    Op op = Op::ILLEGAL;
    std::uint8_t cycles = 0;
    std::uint8_t cell = 0;   // the internal-RAM cell the row works on
    std::int8_t sign = 0;    // +1 increment/add, -1 decrement/subtract
    Cond cond = Cond::ALWAYS;
    Alu alu = Alu::NONE;
};

namespace semantics_detail {
constexpr Semantics plain(std::string_view name, Op op, std::uint8_t cycles) { return {name, op, cycles}; }
constexpr Semantics cell(std::string_view name, Op op, std::uint8_t cycles, std::uint8_t c, std::int8_t sign = 0) {
    return {name, op, cycles, c, sign};
}
constexpr Semantics sign(std::string_view name, Op op, std::uint8_t cycles, std::int8_t s) {
    return {name, op, cycles, 0, s};
}
constexpr Semantics jump(std::string_view name, Op op, std::uint8_t cycles, Cond cond) {
    return {name, op, cycles, 0, 0, cond};
}
constexpr Semantics alu(std::string_view name, Op op, std::uint8_t cycles, Alu kind) {
    return {name, op, cycles, 0, 0, Cond::ALWAYS, kind};
}
}  // namespace semantics_detail

// Every mnemonic of the instruction table, each exactly once.
inline constexpr auto SEMANTICS = [] {
    using namespace semantics_detail;
    using O = Op;
    using C = Cond;
    using L = Alu;
    return std::array<Semantics, OPCODE_TABLE_ROWS>{{
        cell("LII", O::LOAD_IMMEDIATE, 4, IRAM_I),
        cell("LIJ", O::LOAD_IMMEDIATE, 4, IRAM_J),
        cell("LIA", O::LOAD_IMMEDIATE, 4, IRAM_A),
        cell("LIB", O::LOAD_IMMEDIATE, 4, IRAM_B),
        cell("IX", O::STEP_INDEX, 6, IRAM_XL, +1),
        cell("DX", O::STEP_INDEX, 6, IRAM_XL, -1),
        cell("IY", O::STEP_INDEX, 6, IRAM_YL, +1),
        cell("DY", O::STEP_INDEX, 6, IRAM_YL, -1),
        cell("MVW", O::MOVE_BLOCK, 5, IRAM_I),
        cell("EXW", O::EXCHANGE_BLOCK, 6, IRAM_I),
        cell("MVB", O::MOVE_BLOCK, 5, IRAM_J),
        cell("EXB", O::EXCHANGE_BLOCK, 6, IRAM_J),
        sign("ADN", O::BCD_A, 7, +1),
        sign("SBN", O::BCD_A, 7, -1),
        sign("ADW", O::BCD_Q, 7, +1),
        sign("SBW", O::BCD_Q, 7, -1),
        plain("LIDP", O::LOAD_DP, 8),
        plain("LIDL", O::LOAD_DP_LOW, 5),
        plain("LIP", O::LOAD_P, 4),
        plain("LIQ", O::LOAD_Q, 4),
        sign("ADB", O::ADD_WORD, 5, +1),
        sign("SBB", O::ADD_WORD, 5, -1),
        cell("MVWD", O::MOVE_FROM_MEMORY, 5, IRAM_I),
        cell("EXWD", O::EXCHANGE_MEMORY, 7, IRAM_I),
        cell("MVBD", O::MOVE_FROM_MEMORY, 5, IRAM_J),
        cell("EXBD", O::EXCHANGE_MEMORY, 7, IRAM_J),
        plain("SRW", O::SHIFT_RIGHT, 5),
        plain("SLW", O::SHIFT_LEFT, 5),
        plain("FILM", O::FILL_IRAM, 5),
        plain("FILD", O::FILL_MEMORY, 4),
        plain("LDP", O::A_FROM_P, 2),
        plain("LDQ", O::A_FROM_Q, 2),
        plain("LDR", O::A_FROM_R, 2),
        plain("CLRA", O::CLEAR_A, 2),
        cell("IXL", O::STEP_INDEX_LOAD, 7, IRAM_XL, +1),
        cell("DXL", O::STEP_INDEX_LOAD, 7, IRAM_XL, -1),
        cell("IYS", O::STEP_INDEX_STORE, 7, IRAM_YL, +1),
        cell("DYS", O::STEP_INDEX_STORE, 7, IRAM_YL, -1),
        jump("JRNZP", O::JUMP_RELATIVE, 4, C::IF_NZ),
        jump("JRNZM", O::JUMP_RELATIVE, 4, C::IF_NZ),
        jump("JRNCP", O::JUMP_RELATIVE, 4, C::IF_NC),
        jump("JRNCM", O::JUMP_RELATIVE, 4, C::IF_NC),
        jump("JRP", O::JUMP_RELATIVE, 4, C::ALWAYS),
        jump("JRM", O::JUMP_RELATIVE, 4, C::ALWAYS),
        plain("LOOP", O::LOOP, 7),
        plain("STP", O::P_FROM_A, 2),
        plain("STQ", O::Q_FROM_A, 2),
        plain("STR", O::R_FROM_A, 2),
        plain("PUSH", O::PUSH, 3),
        plain("RST", O::DATA, 11),
        plain("DATA", O::DATA, 11),
        plain("MVWP", O::DATA, 11),
        plain("RTN", O::RTN, 4),
        jump("JRZP", O::JUMP_RELATIVE, 4, C::IF_Z),
        jump("JRZM", O::JUMP_RELATIVE, 4, C::IF_Z),
        jump("JRCP", O::JUMP_RELATIVE, 4, C::IF_C),
        jump("JRCM", O::JUMP_RELATIVE, 4, C::IF_C),
        cell("INCI", O::INCREMENT, 4, IRAM_I, +1),
        cell("DECI", O::INCREMENT, 4, IRAM_I, -1),
        cell("INCA", O::INCREMENT, 4, IRAM_A, +1),
        cell("DECA", O::INCREMENT, 4, IRAM_A, -1),
        alu("ADM", O::ALU_P_A, 3, L::ADD),
        alu("SBM", O::ALU_P_A, 3, L::SUB),
        alu("ANMA", O::ALU_P_A, 3, L::AND),
        alu("ORMA", O::ALU_P_A, 3, L::OR),
        cell("INCK", O::INCREMENT, 4, IRAM_K, +1),
        cell("DECK", O::INCREMENT, 4, IRAM_K, -1),
        cell("INCM", O::INCREMENT, 4, IRAM_M, +1),
        cell("DECM", O::INCREMENT, 4, IRAM_M, -1),
        cell("INA", O::INPUT, 2, IRAM_PORT_IA),
        plain("NOPW", O::NOTHING, 2),
        plain("WAIT", O::WAIT, 6),
        plain("CUP", O::WAIT_XIN_HIGH, 1),
        sign("INCP", O::STEP_P, 2, +1),
        sign("DECP", O::STEP_P, 2, -1),
        plain("STD", O::STORE_A_MEMORY, 2),
        plain("MVDM", O::STORE_P_MEMORY, 3),
        plain("READM", O::READ_TO_P, 3),
        plain("MVMP", O::READ_TO_P, 3),
        plain("MVMD", O::LOAD_P_MEMORY, 3),
        plain("READ", O::READ_TO_A, 3),
        plain("LDPC", O::READ_TO_A, 3),
        plain("LDD", O::LOAD_A_MEMORY, 3),
        plain("SWP", O::SWAP_DIGITS, 2),
        plain("LDM", O::LOAD_A_IRAM, 2),
        plain("SL", O::ROTATE_LEFT, 2),
        plain("POP", O::POP, 2),
        cell("OUTA", O::OUTPUT, 3, IRAM_PORT_IA),
        cell("OUTF", O::OUTPUT, 3, IRAM_PORT_F0),
        alu("ANIM", O::ALU_P_IMM, 4, L::AND),
        alu("ORIM", O::ALU_P_IMM, 4, L::OR),
        alu("TSIM", O::ALU_P_IMM, 4, L::TEST),
        alu("CPIM", O::ALU_P_IMM, 4, L::COMPARE),
        alu("ANIA", O::ALU_A_IMM, 4, L::AND),
        alu("ORIA", O::ALU_A_IMM, 4, L::OR),
        alu("TSIA", O::ALU_A_IMM, 4, L::TEST),
        alu("CPIA", O::ALU_A_IMM, 4, L::COMPARE),
        plain("CASE", O::CASE, 5),
        plain("CASE2", O::CASE, 5),
        plain("TEST", O::TEST_INPUT, 4),
        plain("CDN", O::WAIT_XIN_LOW, 1),
        alu("ADIM", O::ALU_P_IMM, 4, L::ADD),
        alu("SBIM", O::ALU_P_IMM, 4, L::SUB),
        plain("LIIH", O::UNMODELLED, 0),
        alu("ADIA", O::ALU_A_IMM, 4, L::ADD),
        alu("SBIA", O::ALU_A_IMM, 4, L::SUB),
        plain("CALL", O::CALL, 8),
        jump("JP", O::JUMP_ABSOLUTE, 6, C::ALWAYS),
        plain("CASE1", O::PTC, 9),
        plain("SET", O::PTC, 9),
        plain("PTC", O::PTC, 9),
        plain("HALT", O::HALT, 0),
        jump("JPNZ", O::JUMP_ABSOLUTE, 6, C::IF_NZ),
        jump("JPNC", O::JUMP_ABSOLUTE, 6, C::IF_NC),
        jump("JPZ", O::JUMP_ABSOLUTE, 6, C::IF_Z),
        jump("JPC", O::JUMP_ABSOLUTE, 6, C::IF_C),
        plain("LP", O::LOAD_P_SHORT, 2),
        cell("INCJ", O::INCREMENT, 4, IRAM_J, +1),
        cell("DECJ", O::INCREMENT, 4, IRAM_J, -1),
        cell("INCB", O::INCREMENT, 4, IRAM_B, +1),
        cell("DECB", O::INCREMENT, 4, IRAM_B, -1),
        alu("ADCM", O::ALU_P_A, 3, L::ADD_CARRY),
        alu("SBCM", O::ALU_P_A, 3, L::SUB_CARRY),
        alu("TSMA", O::ALU_P_A, 3, L::TEST),
        alu("CPMA", O::ALU_P_A, 3, L::COMPARE),
        cell("INCL", O::INCREMENT, 4, IRAM_L, +1),
        cell("DECL", O::INCREMENT, 4, IRAM_L, -1),
        cell("INCN", O::INCREMENT, 4, IRAM_N, +1),
        cell("DECN", O::INCREMENT, 4, IRAM_N, -1),
        cell("INB", O::INPUT, 2, IRAM_PORT_IB),
        plain("NOPT", O::NOTHING, 3),
        plain("SC", O::SET_CARRY, 2),
        plain("RC", O::RESET_CARRY, 2),
        plain("SR", O::ROTATE_RIGHT, 2),
        alu("ANID", O::ALU_DP_IMM, 6, L::AND),
        alu("ORID", O::ALU_DP_IMM, 6, L::OR),
        plain("TSID", O::TEST_MEMORY_COPY, 6),
        plain("CPID", O::TEST_MEMORY_COPY, 6),
        plain("LEAVE", O::LEAVE, 2),
        plain("EXAB", O::EXCHANGE_AB, 3),
        plain("EXAM", O::EXCHANGE_AM, 3),
        cell("OUTB", O::OUTPUT, 2, IRAM_PORT_IB),
        cell("OUTC", O::OUTPUT, 2, IRAM_PORT_C),
        plain("CAL", O::CAL, 7),
    }};
}();

// Index into SEMANTICS of a mnemonic, or SEMANTICS.size() when it has none.
constexpr std::size_t semantics_index(std::string_view mnemonic) {
    for (std::size_t i = 0; i < SEMANTICS.size(); ++i) {
        if (SEMANTICS[i].mnemonic == mnemonic) return i;
    }
    return SEMANTICS.size();
}

constexpr bool same_meaning(const Semantics& a, const Semantics& b) {
    return a.op == b.op && a.cycles == b.cycles && a.cell == b.cell && a.sign == b.sign && a.cond == b.cond &&
           a.alu == b.alu;
}

// Every row has a meaning, and rows that share an opcode mean the same.
constexpr bool semantics_cover_the_table() {
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        const std::size_t i = semantics_index(row.mnemonic);
        if (i == SEMANTICS.size()) return false;
        for (const OpcodeEntry& other : OPCODE_TABLE) {
            if (other.opcode == row.opcode && !same_meaning(SEMANTICS[i], SEMANTICS[semantics_index(other.mnemonic)]))
                return false;
        }
    }
    return true;
}
static_assert(semantics_cover_the_table(), "each row has one meaning, shared by the rows of its opcode");

// What one opcode byte does.
struct Decoded {
    Op op = Op::ILLEGAL;
    std::uint8_t opcode = 0;
    std::uint8_t cycles = 0;  // as in Semantics
    std::uint8_t cell = 0;
    std::int8_t sign = 0;  // for relative jumps: +1 for the P forms, -1 for the M forms
    Cond cond = Cond::ALWAYS;
    Alu alu = Alu::NONE;
    std::uint8_t length = 1;  // bytes at run time
    std::int16_t row = -1;    // OPCODE_TABLE row naming the byte, -1 for none
};

inline constexpr std::array<Decoded, 256> DECODER = [] {
    std::array<Decoded, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        Decoded& d = table[byte];
        d.opcode = static_cast<std::uint8_t>(byte);
        d.row = OPCODE_ROW_OF_BYTE[byte];
        if (d.row < 0) continue;
        const OpcodeEntry& entry = OPCODE_TABLE[static_cast<std::size_t>(d.row)];
        const Semantics& s = SEMANTICS[semantics_index(entry.mnemonic)];
        d.op = s.op;
        d.cycles = s.cycles;
        d.cell = s.cell;
        d.sign = s.sign;
        d.cond = s.cond;
        d.alu = s.alu;
        d.length = entry.length;
        if (entry.operand_kind == OperandKind::OPERAND_REL_PLUS) d.sign = +1;
        if (entry.operand_kind == OperandKind::OPERAND_REL_MINUS) d.sign = -1;
        // The CPU takes the byte after READ and READM as data.
        if (s.op == Op::READ_TO_A || s.op == Op::READ_TO_P) d.length = 2;
    }
    return table;
}();

}  // namespace kestrive::cpu
