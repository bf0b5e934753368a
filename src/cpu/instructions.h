// The instruction groups. Each function performs the effect of its group
// on the machine, given the address of the opcode (pc0), and returns the
// cycles it spends beyond the fixed part its row carries in the decoder.
// PC has already been set past the instruction; jumps overwrite it.
//
// Internal RAM is always addressed through cell(), which keeps 7 bits, so
// every pointer step and offset wraps modulo 80 hex. Memory addresses are
// 16 bits and wrap by their type.
#pragma once

#include <cstdint>
#include <utility>

#include "cpu/decoder.h"
#include "cpu/machine.h"

namespace kestrive::cpu::ops {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

inline u8 wrap7(int value) { return static_cast<u8>(value & 0x7F); }
inline u8& cell(Machine& m, int address) { return m.iram[static_cast<std::size_t>(address & 0x7F)]; }
inline u8& mem(Machine& m, u16 address) { return m.memory[address]; }
inline u8 operand(Machine& m, u16 pc0, int offset = 1) { return mem(m, static_cast<u16>(pc0 + offset)); }
// A 16-bit operand from the instruction stream, high byte first.
inline u16 operand16(Machine& m, u16 pc0, int offset = 1) {
    return static_cast<u16>(operand(m, pc0, offset) << 8 | operand(m, pc0, offset + 1));
}
inline u8& a(Machine& m) { return m.iram[IRAM_A]; }
inline u8& b(Machine& m) { return m.iram[IRAM_B]; }

inline bool holds(const Machine& m, Cond cond) {
    switch (cond) {
    case Cond::ALWAYS: return true;
    case Cond::IF_Z: return m.z;
    case Cond::IF_NZ: return !m.z;
    case Cond::IF_C: return m.c;
    case Cond::IF_NC: return !m.c;
    }
    return true;
}

// ---- Loads, stores, register moves ----------------------------------------

inline u32 load_immediate(Machine& m, u16 pc0, u8 target) {
    cell(m, target) = operand(m, pc0);
    return 0;
}

inline u32 load_dp(Machine& m, u16 pc0) {
    m.dp = operand16(m, pc0);
    return 0;
}

// LIDL: only the low byte of DP.
inline u32 load_dp_low(Machine& m, u16 pc0) {
    m.dp = static_cast<u16>((m.dp & 0xFF00) | operand(m, pc0));
    return 0;
}

// LIP, LIQ, STP, STQ, STR: a pointer keeps the low 7 bits of the value.
inline u32 load_pointer(u8& pointer, u8 value) {
    pointer = wrap7(value);
    return 0;
}

// LP: the pointer value is the opcode's low 6 bits.
inline u32 load_p_short(Machine& m, u8 opcode) {
    m.p = opcode & 0x3F;
    return 0;
}

// LDP, LDQ, LDR.
inline u32 a_from_pointer(Machine& m, u8 pointer) {
    a(m) = pointer & 0x7F;
    return 0;
}

inline u32 clear_a(Machine& m) {
    a(m) = 0;
    return 0;
}

// READ and READM take the byte after the opcode; the decoder gives them a
// run-time length of 2, so PC is already past it.
inline u32 read_to_a(Machine& m, u16 pc0) {
    a(m) = operand(m, pc0);
    return 0;
}

inline u32 read_to_p(Machine& m, u16 pc0) {
    cell(m, m.p) = operand(m, pc0);
    return 0;
}

inline u32 step_p(Machine& m, int sign) {
    m.p = wrap7(m.p + sign);
    return 0;
}

// ---- Moves between A, the RAM at P and the memory at DP ----------------------

inline u32 store_a_memory(Machine& m) {  // STD
    mem(m, m.dp) = a(m);
    return 0;
}

inline u32 store_p_memory(Machine& m) {  // MVDM
    mem(m, m.dp) = cell(m, m.p);
    return 0;
}

inline u32 load_p_memory(Machine& m) {  // MVMD
    cell(m, m.p) = mem(m, m.dp);
    return 0;
}

inline u32 load_a_memory(Machine& m) {  // LDD
    a(m) = mem(m, m.dp);
    return 0;
}

inline u32 load_a_iram(Machine& m) {  // LDM
    a(m) = cell(m, m.p);
    return 0;
}

inline u32 exchange_ab(Machine& m) {
    std::swap(a(m), b(m));
    return 0;
}

// EXAM: with P = 02 it exchanges A with itself.
inline u32 exchange_am(Machine& m) {
    std::swap(a(m), cell(m, m.p));
    return 0;
}

// SWP: the two hex digits of A change places.
inline u32 swap_digits(Machine& m) {
    a(m) = static_cast<u8>(a(m) << 4 | a(m) >> 4);
    return 0;
}

// X or Y (low byte in low_cell) stepped by sign; DP and Q follow. IXL/DXL
// then load A from the new address, IYS/DYS store A there.
enum class IndexAccess : u8 { NONE, LOAD, STORE };
inline u32 step_index(Machine& m, u8 low_cell, int sign, IndexAccess access) {
    const u16 value = static_cast<u16>((cell(m, low_cell + 1) << 8 | cell(m, low_cell)) + sign);
    cell(m, low_cell) = static_cast<u8>(value);
    cell(m, low_cell + 1) = static_cast<u8>(value >> 8);
    m.dp = value;
    m.q = wrap7(low_cell + 1);
    if (access == IndexAccess::LOAD) a(m) = mem(m, m.dp);
    if (access == IndexAccess::STORE) mem(m, m.dp) = a(m);
    return 0;
}

// ---- Arithmetic and logic -------------------------------------------------

// Combines x with y, sets the flags and returns the byte to store (x itself
// for the tests and compares, which store nothing).
inline u8 alu(Machine& m, Alu kind, u8 x, u8 y) {
    unsigned result = x;
    switch (kind) {
    case Alu::NONE: return x;
    case Alu::ADD:
    case Alu::ADD_CARRY:
        result = unsigned{x} + y + (kind == Alu::ADD_CARRY && m.c ? 1u : 0u);
        m.c = result > 0xFF;
        break;
    case Alu::SUB:
    case Alu::SUB_CARRY: {
        const unsigned subtrahend = unsigned{y} + (kind == Alu::SUB_CARRY && m.c ? 1u : 0u);
        m.c = subtrahend > x;
        result = x - subtrahend;
        break;
    }
    case Alu::AND: result = x & y; break;
    case Alu::OR: result = x | y; break;
    case Alu::TEST: m.z = (x & y) == 0; return x;
    case Alu::COMPARE:
        m.c = x < y;
        m.z = x == y;
        return x;
    }
    m.z = (result & 0xFF) == 0;
    return static_cast<u8>(result);
}

inline bool stores(Alu kind) { return kind != Alu::TEST && kind != Alu::COMPARE; }

inline u32 alu_on(Machine& m, u8& target, Alu kind, u8 y) {
    const u8 result = alu(m, kind, target, y);
    if (stores(kind)) target = result;
    return 0;
}

// INCI ... DECN: the register's address goes into Q; C marks the wrap.
inline u32 increment(Machine& m, u8 register_cell, int sign) {
    u8& r = cell(m, register_cell);
    const u8 old = r;
    r = static_cast<u8>(old + sign);
    m.z = r == 0;
    m.c = sign > 0 ? old == 0xFF : old == 0x00;
    m.q = register_cell;
    return 0;
}

// ADB/SBB: the 16-bit value at (P) (low) and (P+1) (high) with BA, the low
// step first; the high step reads its cells after the low step wrote.
inline u32 add_word(Machine& m, int sign) {
    u8& low = cell(m, m.p);
    unsigned low_result = 0;
    bool inner = false;
    if (sign > 0) {
        low_result = unsigned{low} + a(m);
        inner = low_result > 0xFF;
    } else {
        inner = a(m) > low;
        low_result = unsigned{low} - a(m);
    }
    low = static_cast<u8>(low_result);
    u8& high = cell(m, m.p + 1);
    unsigned high_result = 0;
    if (sign > 0) {
        high_result = unsigned{high} + b(m) + (inner ? 1u : 0u);
        m.c = high_result > 0xFF;
    } else {
        const unsigned subtrahend = unsigned{b(m)} + (inner ? 1u : 0u);
        m.c = subtrahend > high;
        high_result = unsigned{high} - subtrahend;
    }
    high = static_cast<u8>(high_result);
    m.z = low == 0 && high == 0;
    m.p = wrap7(m.p + 1);
    return 0;
}

inline u32 rotate_left(Machine& m) {
    const u8 value = a(m);
    a(m) = static_cast<u8>(value << 1 | (m.c ? 1 : 0));
    m.c = (value & 0x80) != 0;
    return 0;
}

inline u32 rotate_right(Machine& m) {
    const u8 value = a(m);
    a(m) = static_cast<u8>(value >> 1 | (m.c ? 0x80 : 0));
    m.c = (value & 0x01) != 0;
    return 0;
}

// SC and RC: C forced, Z set in both.
inline u32 set_carry(Machine& m, bool carry) {
    m.c = carry;
    m.z = true;
    return 0;
}

// ---- Block moves and exchanges --------------------------------------------
// The count comes from I or J as it is now, before any byte moves.

inline u32 move_block(Machine& m, u8 count_cell) {
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0; k <= count; ++k) {
        cell(m, m.p) = cell(m, m.q);
        m.p = wrap7(m.p + 1);
        m.q = wrap7(m.q + 1);
    }
    return 2 * count;
}

inline u32 exchange_block(Machine& m, u8 count_cell) {
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0; k <= count; ++k) {
        u8& x = cell(m, m.p);
        u8& y = cell(m, m.q);
        const u8 t = x;
        x = y;
        y = t;
        m.p = wrap7(m.p + 1);
        m.q = wrap7(m.q + 1);
    }
    return 3 * count;
}

// MVWD/MVBD: DP steps between bytes, not after the last.
inline u32 move_from_memory(Machine& m, u8 count_cell) {
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0;; ++k) {
        cell(m, m.p) = mem(m, m.dp);
        m.p = wrap7(m.p + 1);
        if (k == count) break;
        ++m.dp;
    }
    return 4 * count;
}

inline u32 exchange_memory(Machine& m, u8 count_cell) {
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0;; ++k) {
        u8& x = cell(m, m.p);
        u8& y = mem(m, m.dp);
        const u8 t = x;
        x = y;
        y = t;
        m.p = wrap7(m.p + 1);
        if (k == count) break;
        ++m.dp;
    }
    return 6 * count;
}

// DATA: the source address is BA at the start, stepped internally; BA is
// written after the last byte, over whatever the copy put into A or B.
inline u32 data(Machine& m) {
    const unsigned count = cell(m, IRAM_I);
    const u16 start = static_cast<u16>(b(m) << 8 | a(m));
    for (unsigned k = 0; k <= count; ++k) {
        cell(m, m.p) = mem(m, static_cast<u16>(start + k));
        m.p = wrap7(m.p + 1);
    }
    const u16 last = static_cast<u16>(start + count);
    a(m) = static_cast<u8>(last);
    b(m) = static_cast<u8>(last >> 8);
    return 4 * count;
}

// ---- Fills ----------------------------------------------------------------

inline u32 fill_iram(Machine& m) {
    const unsigned count = cell(m, IRAM_I);
    const u8 value = a(m);
    for (unsigned k = 0; k <= count; ++k) {
        cell(m, m.p) = value;
        m.p = wrap7(m.p + 1);
    }
    return count;
}

inline u32 fill_memory(Machine& m) {
    const unsigned count = cell(m, IRAM_I);
    const u8 value = a(m);
    for (unsigned k = 0;; ++k) {
        mem(m, m.dp) = value;
        if (k == count) break;
        ++m.dp;
    }
    return 3 * count;
}

// ---- BCD: ADN, SBN, ADW, SBW ------------------------------------------------

// One byte of a decimal addition or subtraction, digit by digit, with the
// chain carry (borrow) in and out. Digits A-F follow the same rule.
inline u8 bcd_byte(u8 x, u8 y, bool subtract, bool& carry) {
    const int xh = x >> 4, xl = x & 0x0F, yh = y >> 4, yl = y & 0x0F;
    const int c = carry ? 1 : 0;
    int low = 0, high = 0, half = 0;
    if (!subtract) {
        low = xl + yl + c;
        if (low >= 10) low -= 10, half = 1;
        high = xh + yh + half;
        carry = high >= 10;
        if (carry) high -= 10;
    } else {
        low = xl - yl - c;
        if (low < 0) low += 10, half = 1;
        high = xh - yh - half;
        carry = high < 0;
        if (carry) high += 10;
    }
    return static_cast<u8>(16 * high + low);  // modulo 256, also when negative
}

// The number runs from its least significant byte at P down to P-I. ADN/SBN
// take A as the operand's lowest byte and 00 above it; ADW/SBW take the
// number that runs down from Q.
inline u32 bcd(Machine& m, int sign, bool with_q) {
    const unsigned count = cell(m, IRAM_I);
    bool carry = false;
    bool all_zero = true;
    for (unsigned k = 0; k <= count; ++k) {
        const u8 y = with_q ? cell(m, m.q) : (k == 0 ? a(m) : u8{0});
        u8& x = cell(m, m.p);
        x = bcd_byte(x, y, sign < 0, carry);
        all_zero = all_zero && x == 0;
        m.p = wrap7(m.p - 1);
        if (with_q) m.q = wrap7(m.q - 1);
    }
    if (with_q) m.q = wrap7(m.q - 1);
    m.c = carry;
    m.z = all_zero;
    return 3 * count;
}

// ---- Digit shifts ---------------------------------------------------------

// SRW: most significant byte at P; a 0 digit enters at the top.
inline u32 shift_right(Machine& m) {
    const unsigned count = cell(m, IRAM_I);
    u8 digit = 0;
    for (unsigned k = 0; k <= count; ++k) {
        u8& x = cell(m, m.p);
        const u8 old = x;
        x = static_cast<u8>(digit << 4 | old >> 4);
        digit = old & 0x0F;
        m.p = wrap7(m.p + 1);
    }
    return count;
}

// SLW: least significant byte at P; a 0 digit enters at the bottom.
inline u32 shift_left(Machine& m) {
    const unsigned count = cell(m, IRAM_I);
    u8 digit = 0;
    for (unsigned k = 0; k <= count; ++k) {
        u8& x = cell(m, m.p);
        const u8 old = x;
        x = static_cast<u8>(old << 4 | digit);
        digit = old >> 4;
        m.p = wrap7(m.p - 1);
    }
    return count;
}

// ---- Jumps, calls, returns ------------------------------------------------

inline u16 relative_target(u16 pc0, u8 n, int sign) { return static_cast<u16>(pc0 + 1 + sign * int{n}); }

inline u32 jump_relative(Machine& m, u16 pc0, Cond cond, int sign) {
    if (!holds(m, cond)) return 0;
    m.pc = relative_target(pc0, operand(m, pc0), sign);
    return 3;
}

inline u32 jump_absolute(Machine& m, u16 pc0, Cond cond) {
    if (holds(m, cond)) m.pc = operand16(m, pc0);
    return 0;
}

// Pushes a 16-bit address: high byte first, so the low byte ends on top.
inline void push16(Machine& m, u16 value) {
    m.r = wrap7(m.r - 1);
    cell(m, m.r) = static_cast<u8>(value >> 8);
    m.r = wrap7(m.r - 1);
    cell(m, m.r) = static_cast<u8>(value);
}

inline u32 call(Machine& m, u16 pc0) {
    push16(m, static_cast<u16>(pc0 + 3));
    m.pc = operand16(m, pc0);
    return 0;
}

// CAL: the low five opcode bits are bits 12-8 of the target.
inline u32 cal(Machine& m, u16 pc0, u8 opcode) {
    push16(m, static_cast<u16>(pc0 + 2));
    m.pc = static_cast<u16>((opcode & 0x1F) << 8 | operand(m, pc0));
    return 0;
}

inline u32 rtn(Machine& m) {
    m.pc = static_cast<u16>(cell(m, m.r + 1) << 8 | cell(m, m.r));
    m.r = wrap7(m.r + 2);
    return 0;
}

inline u32 push(Machine& m) {
    m.r = wrap7(m.r - 1);
    cell(m, m.r) = a(m);
    return 0;
}

inline u32 pop(Machine& m) {
    a(m) = cell(m, m.r);
    m.r = wrap7(m.r + 1);
    return 0;
}

// ---- Table dispatch -------------------------------------------------------

// PTC k, ret: the entry count for CASE, and the address the chosen routine
// returns to.
inline u32 ptc(Machine& m, u16 pc0) {
    m.d = operand(m, pc0);
    push16(m, operand16(m, pc0, 2));
    return 0;
}

// CASE: d entries of (value, target high, target low) follow the opcode,
// then the default target. Each entry compared costs 7 cycles.
inline u32 case_dispatch(Machine& m, u16 pc0) {
    const unsigned count = m.d;
    const u8 value = a(m);
    for (unsigned i = 0; i < count; ++i) {
        const int entry = 1 + 3 * static_cast<int>(i);
        if (operand(m, pc0, entry) == value) {
            m.pc = operand16(m, pc0, entry + 1);
            m.z = true;
            return 7 * (i + 1);
        }
    }
    m.pc = operand16(m, pc0, 1 + 3 * static_cast<int>(count));
    if (count > 0) m.z = false;
    return 7 * count;
}

// ---- LOOP and LEAVE -------------------------------------------------------

inline u32 loop(Machine& m, u16 pc0) {
    u8& counter = cell(m, m.r);
    const u8 old = counter;
    counter = static_cast<u8>(old - 1);
    m.z = counter == 0;
    m.c = old == 0;
    if (m.c) {
        m.r = wrap7(m.r + 1);
        return 0;
    }
    m.pc = relative_target(pc0, operand(m, pc0), -1);
    return 3;
}

inline u32 leave(Machine& m) {
    cell(m, m.r) = 0;
    return 0;
}

// ---- Input and output -----------------------------------------------------

inline u32 input(Machine& m, u8 latch) {
    a(m) = latch == IRAM_PORT_IA ? m.in_a : m.in_b;
    m.z = a(m) == 0;
    return 0;
}

inline u32 output(Machine& m, u8 latch) {
    const u8 value = cell(m, latch);
    switch (latch) {
    case IRAM_PORT_IA: m.out_ia = value; break;
    case IRAM_PORT_IB: m.out_ib = value; break;
    case IRAM_PORT_F0: m.out_f0 = value; break;
    default: m.out_c = value; break;
    }
    m.q = latch;
    return 0;
}

// TEST: the test byte with n, into Z.
inline u32 test_input(Machine& m, u16 pc0) {
    m.z = (m.test_byte & operand(m, pc0)) == 0;
    return 0;
}

// WAIT n spends n cycles beyond its fixed part.
inline u32 wait(Machine& m, u16 pc0) { return operand(m, pc0); }

// CUP/CDN: up to I+1 probes of Xin, P stepping once per probe. Xin is a
// constant level, so the first probe decides: it either succeeds or every
// probe fails.
inline u32 wait_xin(Machine& m, bool level) {
    const unsigned probes = m.xin == level ? 1u : cell(m, IRAM_I) + 1u;
    m.p = wrap7(m.p + static_cast<int>(probes));
    m.z = m.xin != level;
    return 4 * probes;
}

// TSID: tests [DP] like TSIA and copies it to the cell below the stack top.
inline u32 test_memory_copy(Machine& m, u16 pc0) {
    const u8 value = mem(m, m.dp);
    m.z = (value & operand(m, pc0)) == 0;
    cell(m, m.r - 1) = value;
    return 0;
}

}  // namespace kestrive::cpu::ops
