// The instructions. Each function performs one instruction (or a family
// that differs only in a register or a sign) on the machine, given the
// address of its opcode (pc0), and returns the cycles it spent: its row's
// cycle rule from the instruction table, applied to what varied (I or J,
// a taken jump, the entries compared, the probes, WAIT's n). PC has
// already been set past the instruction; jumps overwrite it.
//
// Internal RAM is always addressed through cell(), which keeps 7 bits, so
// every pointer step and offset wraps modulo 80 hex. Memory addresses are
// 16 bits and wrap by their type; memory is read only through read() and
// written only through the Write that the storing instructions are given.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cpu/machine.h"
#include "isa/isa.h"

namespace kestrive::cpu::ops {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

inline u8 wrap7(int value) { return static_cast<u8>(value & 0x7F); }
inline u8& cell(Machine& m, int address) { return m.iram[static_cast<std::size_t>(address & 0x7F)]; }
inline u8 read(const Machine& m, u16 address) { return m.memory.read(address); }
inline u8 operand(const Machine& m, u16 pc0, int offset = 1) { return read(m, static_cast<u16>(pc0 + offset)); }
// A 16-bit operand from the instruction stream, high byte first.
inline u16 operand16(const Machine& m, u16 pc0, int offset = 1) {
    return static_cast<u16>(operand(m, pc0, offset) << 8 | operand(m, pc0, offset + 1));
}
inline u8& a(Machine& m) { return m.iram[IRAM_A]; }
inline u8& b(Machine& m) { return m.iram[IRAM_B]; }

// Where the storing instructions' writes go. PlainWrites puts the byte into
// memory. RecordedWrites also sets the address's flag (a byte for each
// address) among those that hold a byte, for a run that tells them from
// memory nothing ever set. The mapped forms write only where the memory map
// has memory: a write into ROM or unmapped space changes nothing. The
// storing instructions are compiled once for each, so a plain run pays
// nothing for the flags or the map.
struct PlainWrites {
    static constexpr bool MAPPED = false;
    static constexpr bool RECORDED = false;
    void operator()(Machine& m, u16 address, u8 value) const { m.memory.write(address, value); }
};

struct RecordedWrites {
    static constexpr bool MAPPED = false;
    static constexpr bool RECORDED = true;
    std::vector<u8>* held;
    void operator()(Machine& m, u16 address, u8 value) const {
        m.memory.write(address, value);
        (*held)[address] = 1;
    }
};

struct MappedWrites {
    static constexpr bool MAPPED = true;
    static constexpr bool RECORDED = false;
    const MemoryMap* map;
    void operator()(Machine& m, u16 address, u8 value) const {
        if (map->holds_memory(address)) m.memory.write(address, value);
    }
};

struct MappedRecordedWrites {
    static constexpr bool MAPPED = true;
    static constexpr bool RECORDED = true;
    const MemoryMap* map;
    std::vector<u8>* held;
    void operator()(Machine& m, u16 address, u8 value) const {
        if (!map->holds_memory(address)) return;
        m.memory.write(address, value);
        (*held)[address] = 1;
    }
};

enum class Cond : u8 { ALWAYS, IF_Z, IF_NZ, IF_C, IF_NC };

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

// LII LIJ LIA LIB: a register cell <- n.
inline u32 load_immediate(Machine& m, u16 pc0, u8 target, CycleRule cost) {
    cell(m, target) = operand(m, pc0);
    return cost.count();
}

inline u32 load_dp(Machine& m, u16 pc0, CycleRule cost) {  // LIDP
    m.dp = operand16(m, pc0);
    return cost.count();
}

// LIDL: only the low byte of DP.
inline u32 load_dp_low(Machine& m, u16 pc0, CycleRule cost) {
    m.dp = static_cast<u16>((m.dp & 0xFF00) | operand(m, pc0));
    return cost.count();
}

// LIP, LIQ, STP, STQ, STR: a pointer keeps the low 7 bits of the value.
inline u32 load_pointer(u8& pointer, u8 value, CycleRule cost) {
    pointer = wrap7(value);
    return cost.count();
}

// LP: the pointer value is the opcode's low 6 bits.
inline u32 load_p_short(Machine& m, u8 opcode, CycleRule cost) {
    m.p = lp_operand(opcode);
    return cost.count();
}

// LDP, LDQ, LDR.
inline u32 a_from_pointer(Machine& m, u8 pointer, CycleRule cost) {
    a(m) = pointer & 0x7F;
    return cost.count();
}

inline u32 clear_a(Machine& m, CycleRule cost) {
    a(m) = 0;
    return cost.count();
}

// READ and READM take the byte after the opcode; their run length covers
// it, so PC is already past it.
inline u32 read_to_a(Machine& m, u16 pc0, CycleRule cost) {
    a(m) = operand(m, pc0);
    return cost.count();
}

inline u32 read_to_p(Machine& m, u16 pc0, CycleRule cost) {
    cell(m, m.p) = operand(m, pc0);
    return cost.count();
}

inline u32 step_p(Machine& m, int sign, CycleRule cost) {  // INCP DECP
    m.p = wrap7(m.p + sign);
    return cost.count();
}

// ---- Moves between A, the RAM at P and the memory at DP ----------------------

template <class Write>
inline u32 store_a_memory(Machine& m, Write write, CycleRule cost) {  // STD
    write(m, m.dp, a(m));
    return cost.count();
}

template <class Write>
inline u32 store_p_memory(Machine& m, Write write, CycleRule cost) {  // MVDM
    write(m, m.dp, cell(m, m.p));
    return cost.count();
}

inline u32 load_p_memory(Machine& m, CycleRule cost) {  // MVMD
    cell(m, m.p) = read(m, m.dp);
    return cost.count();
}

inline u32 load_a_memory(Machine& m, CycleRule cost) {  // LDD
    a(m) = read(m, m.dp);
    return cost.count();
}

inline u32 load_a_iram(Machine& m, CycleRule cost) {  // LDM
    a(m) = cell(m, m.p);
    return cost.count();
}

inline u32 exchange_ab(Machine& m, CycleRule cost) {
    std::swap(a(m), b(m));
    return cost.count();
}

// EXAM: with P = 02 it exchanges A with itself.
inline u32 exchange_am(Machine& m, CycleRule cost) {
    std::swap(a(m), cell(m, m.p));
    return cost.count();
}

// SWP: the two hex digits of A change places.
inline u32 swap_digits(Machine& m, CycleRule cost) {
    a(m) = static_cast<u8>(a(m) << 4 | a(m) >> 4);
    return cost.count();
}

// X or Y (low byte in low_cell) stepped by sign; DP and Q follow. IXL/DXL
// then load A from the new address, IYS/DYS store A there.
enum class IndexAccess : u8 { NONE, LOAD, STORE };
template <class Write>
inline u32 step_index(Machine& m, Write write, u8 low_cell, int sign, IndexAccess access, CycleRule cost) {
    const u16 value = static_cast<u16>((cell(m, low_cell + 1) << 8 | cell(m, low_cell)) + sign);
    cell(m, low_cell) = static_cast<u8>(value);
    cell(m, low_cell + 1) = static_cast<u8>(value >> 8);
    m.dp = value;
    m.q = wrap7(low_cell + 1);
    if (access == IndexAccess::LOAD) a(m) = read(m, m.dp);
    if (access == IndexAccess::STORE) write(m, m.dp, a(m));
    return cost.count();
}

// ---- Arithmetic and logic -------------------------------------------------

enum class Alu : u8 { ADD, ADD_CARRY, SUB, SUB_CARRY, AND, OR, TEST, COMPARE };

// Combines x with y, sets the flags and returns the byte to store (x itself
// for the tests and compares, which store nothing).
inline u8 alu(Machine& m, Alu kind, u8 x, u8 y) {
    unsigned result = x;
    switch (kind) {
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

// A register or internal-RAM cell with y: ADM ... CPMA (the cell at P with
// A), ANIM ... SBIM (the cell at P with n), ANIA ... SBIA (A with n).
inline u32 alu_on_cell(Machine& m, u8& target, Alu kind, u8 y, CycleRule cost) {
    const u8 result = alu(m, kind, target, y);
    if (stores(kind)) target = result;
    return cost.count();
}

// ANID ORID: the memory byte at DP with n.
template <class Write>
inline u32 alu_on_memory(Machine& m, Write write, Alu kind, u8 y, CycleRule cost) {
    const u8 result = alu(m, kind, read(m, m.dp), y);
    if (stores(kind)) write(m, m.dp, result);
    return cost.count();
}

// INCI ... DECN: a register cell stepped by sign; its address goes into Q,
// C marks the wrap.
inline u32 step_register(Machine& m, u8 register_cell, int sign, CycleRule cost) {
    u8& r = cell(m, register_cell);
    const u8 old = r;
    r = static_cast<u8>(old + sign);
    m.z = r == 0;
    m.c = sign > 0 ? old == 0xFF : old == 0x00;
    m.q = register_cell;
    return cost.count();
}

// ADB/SBB: the 16-bit value at (P) (low) and (P+1) (high) with BA, the low
// step first; the high step reads its cells after the low step wrote.
inline u32 add_word(Machine& m, int sign, CycleRule cost) {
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
    return cost.count();
}

inline u32 rotate_left(Machine& m, CycleRule cost) {  // SL
    const u8 value = a(m);
    a(m) = static_cast<u8>(value << 1 | (m.c ? 1 : 0));
    m.c = (value & 0x80) != 0;
    return cost.count();
}

inline u32 rotate_right(Machine& m, CycleRule cost) {  // SR
    const u8 value = a(m);
    a(m) = static_cast<u8>(value >> 1 | (m.c ? 0x80 : 0));
    m.c = (value & 0x01) != 0;
    return cost.count();
}

// SC and RC: C forced, Z set in both.
inline u32 set_carry(Machine& m, bool carry, CycleRule cost) {
    m.c = carry;
    m.z = true;
    return cost.count();
}

// ---- Block moves and exchanges --------------------------------------------
// The count comes from I or J as it is now, before any byte moves; the
// cycle rule counts it too.

inline u32 move_block(Machine& m, u8 count_cell, CycleRule cost) {  // MVW MVB
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0; k <= count; ++k) {
        cell(m, m.p) = cell(m, m.q);
        m.p = wrap7(m.p + 1);
        m.q = wrap7(m.q + 1);
    }
    return cost.count(count);
}

inline u32 exchange_block(Machine& m, u8 count_cell, CycleRule cost) {  // EXW EXB
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0; k <= count; ++k) {
        std::swap(cell(m, m.p), cell(m, m.q));
        m.p = wrap7(m.p + 1);
        m.q = wrap7(m.q + 1);
    }
    return cost.count(count);
}

// MVWD/MVBD: DP steps between bytes, not after the last.
inline u32 move_from_memory(Machine& m, u8 count_cell, CycleRule cost) {
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0;; ++k) {
        cell(m, m.p) = read(m, m.dp);
        m.p = wrap7(m.p + 1);
        if (k == count) break;
        ++m.dp;
    }
    return cost.count(count);
}

template <class Write>
inline u32 exchange_memory(Machine& m, Write write, u8 count_cell, CycleRule cost) {  // EXWD EXBD
    const unsigned count = cell(m, count_cell);
    for (unsigned k = 0;; ++k) {
        u8& x = cell(m, m.p);
        const u8 t = x;
        x = read(m, m.dp);
        write(m, m.dp, t);
        m.p = wrap7(m.p + 1);
        if (k == count) break;
        ++m.dp;
    }
    return cost.count(count);
}

// DATA: the source address is BA at the start, stepped internally; BA is
// written after the last byte, over whatever the copy put into A or B.
inline u32 copy_data(Machine& m, CycleRule cost) {
    const unsigned count = cell(m, IRAM_I);
    const u16 start = static_cast<u16>(b(m) << 8 | a(m));
    for (unsigned k = 0; k <= count; ++k) {
        cell(m, m.p) = read(m, static_cast<u16>(start + k));
        m.p = wrap7(m.p + 1);
    }
    const u16 last = static_cast<u16>(start + count);
    a(m) = static_cast<u8>(last);
    b(m) = static_cast<u8>(last >> 8);
    return cost.count(count);
}

// ---- Fills ----------------------------------------------------------------

inline u32 fill_iram(Machine& m, CycleRule cost) {  // FILM
    const unsigned count = cell(m, IRAM_I);
    const u8 value = a(m);
    for (unsigned k = 0; k <= count; ++k) {
        cell(m, m.p) = value;
        m.p = wrap7(m.p + 1);
    }
    return cost.count(count);
}

template <class Write>
inline u32 fill_memory(Machine& m, Write write, CycleRule cost) {  // FILD
    const unsigned count = cell(m, IRAM_I);
    const u8 value = a(m);
    for (unsigned k = 0;; ++k) {
        write(m, m.dp, value);
        if (k == count) break;
        ++m.dp;
    }
    return cost.count(count);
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
inline u32 decimal_add(Machine& m, int sign, bool with_q, CycleRule cost) {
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
    return cost.count(count);
}

// ---- Digit shifts ---------------------------------------------------------

// SRW: most significant byte at P; a 0 digit enters at the top.
inline u32 shift_digits_right(Machine& m, CycleRule cost) {
    const unsigned count = cell(m, IRAM_I);
    u8 digit = 0;
    for (unsigned k = 0; k <= count; ++k) {
        u8& x = cell(m, m.p);
        const u8 old = x;
        x = static_cast<u8>(digit << 4 | old >> 4);
        digit = old & 0x0F;
        m.p = wrap7(m.p + 1);
    }
    return cost.count(count);
}

// SLW: least significant byte at P; a 0 digit enters at the bottom.
inline u32 shift_digits_left(Machine& m, CycleRule cost) {
    const unsigned count = cell(m, IRAM_I);
    u8 digit = 0;
    for (unsigned k = 0; k <= count; ++k) {
        u8& x = cell(m, m.p);
        const u8 old = x;
        x = static_cast<u8>(old << 4 | digit);
        digit = old >> 4;
        m.p = wrap7(m.p - 1);
    }
    return cost.count(count);
}

// ---- Jumps, calls, returns ------------------------------------------------

// JRP JRM JRcc: the taken ones cost more.
inline u32 jump_relative(Machine& m, u16 pc0, Cond cond, bool forward, CycleRule cost) {
    const bool taken = holds(m, cond);
    if (taken) m.pc = static_cast<u16>(relative_target(pc0, operand(m, pc0), forward));
    return cost.count(taken ? 1 : 0);
}

// JP JPcc: the same cost both ways.
inline u32 jump_absolute(Machine& m, u16 pc0, Cond cond, CycleRule cost) {
    if (holds(m, cond)) m.pc = operand16(m, pc0);
    return cost.count();
}

// Pushes a 16-bit address: high byte first, so the low byte ends on top.
inline void push16(Machine& m, u16 value) {
    m.r = wrap7(m.r - 1);
    cell(m, m.r) = static_cast<u8>(value >> 8);
    m.r = wrap7(m.r - 1);
    cell(m, m.r) = static_cast<u8>(value);
}

inline u32 call(Machine& m, u16 pc0, CycleRule cost) {  // CALL
    push16(m, static_cast<u16>(pc0 + 3));
    m.pc = operand16(m, pc0);
    return cost.count();
}

// CAL: a call into 0000-1FFF, the target's high bits in the opcode.
inline u32 call_short(Machine& m, u16 pc0, u8 opcode, CycleRule cost) {
    push16(m, static_cast<u16>(pc0 + 2));
    m.pc = cal_target(opcode, operand(m, pc0));
    return cost.count();
}

// RTN, and a stub's return.
inline u32 return_from_call(Machine& m, CycleRule cost) {
    m.pc = static_cast<u16>(cell(m, m.r + 1) << 8 | cell(m, m.r));
    m.r = wrap7(m.r + 2);
    return cost.count();
}

inline u32 push_a(Machine& m, CycleRule cost) {  // PUSH
    m.r = wrap7(m.r - 1);
    cell(m, m.r) = a(m);
    return cost.count();
}

inline u32 pop_a(Machine& m, CycleRule cost) {  // POP
    a(m) = cell(m, m.r);
    m.r = wrap7(m.r + 1);
    return cost.count();
}

// ---- Table dispatch -------------------------------------------------------

// PTC k, ret (also CASE1, SET): keeps the entry count for CASE and pushes
// the address the chosen routine returns to.
inline u32 prepare_case(Machine& m, u16 pc0, CycleRule cost) {
    m.d = operand(m, pc0);
    push16(m, operand16(m, pc0, 2));
    return cost.count();
}

// CASE (CASE2): d entries of (value, target high, target low) follow the
// opcode, then the default target. The cost counts the entries compared.
inline u32 select_case(Machine& m, u16 pc0, CycleRule cost) {
    const unsigned count = m.d;
    const u8 value = a(m);
    for (unsigned i = 0; i < count; ++i) {
        const int entry = 1 + 3 * static_cast<int>(i);
        if (operand(m, pc0, entry) == value) {
            m.pc = operand16(m, pc0, entry + 1);
            m.z = true;
            return cost.count(i + 1);
        }
    }
    m.pc = operand16(m, pc0, 1 + 3 * static_cast<int>(count));
    if (count > 0) m.z = false;
    return cost.count(count);
}

// ---- LOOP and LEAVE -------------------------------------------------------

// LOOP: counts the byte on top of the stack down and jumps back until it
// runs out; looping costs more than leaving.
inline u32 loop(Machine& m, u16 pc0, CycleRule cost) {
    u8& counter = cell(m, m.r);
    const u8 old = counter;
    counter = static_cast<u8>(old - 1);
    m.z = counter == 0;
    m.c = old == 0;
    if (m.c) {
        m.r = wrap7(m.r + 1);
        return cost.count(0);
    }
    m.pc = static_cast<u16>(relative_target(pc0, operand(m, pc0), false));
    return cost.count(1);
}

inline u32 leave(Machine& m, CycleRule cost) {
    cell(m, m.r) = 0;
    return cost.count();
}

// ---- Input and output -----------------------------------------------------

// INA INB: A <- the input of the port whose latch is the given cell.
inline u32 input(Machine& m, u8 latch, CycleRule cost) {
    a(m) = latch == IRAM_PORT_IA ? m.in_a : m.in_b;
    m.z = a(m) == 0;
    return cost.count();
}

// OUTA OUTB OUTF OUTC: the port <- its latch cell.
inline u32 output(Machine& m, u8 latch, CycleRule cost) {
    const u8 value = cell(m, latch);
    switch (latch) {
    case IRAM_PORT_IA: m.out_ia = value; break;
    case IRAM_PORT_IB: m.out_ib = value; break;
    case IRAM_PORT_F0: m.out_f0 = value; break;
    default: m.out_c = value; break;
    }
    m.q = latch;
    return cost.count();
}

// TEST: the test byte with n, into Z.
inline u32 test_input(Machine& m, u16 pc0, CycleRule cost) {
    m.z = (m.test_byte & operand(m, pc0)) == 0;
    return cost.count();
}

// NOPW NOPT, and HALT, whose run ends after it.
inline u32 nothing(CycleRule cost) { return cost.count(); }

// WAIT n: n cycles beyond its fixed part.
inline u32 wait(Machine& m, u16 pc0, CycleRule cost) { return cost.count(operand(m, pc0)); }

// CUP/CDN: up to I+1 probes of Xin, P stepping once per probe. Xin is a
// constant level, so the first probe decides: it either succeeds or every
// probe fails.
inline u32 wait_for_xin(Machine& m, bool level, CycleRule cost) {
    const unsigned probes = m.xin == level ? 1u : cell(m, IRAM_I) + 1u;
    m.p = wrap7(m.p + static_cast<int>(probes));
    m.z = m.xin != level;
    return cost.count(probes);
}

// TSID: tests [DP] like TSIA and copies it to the cell below the stack top.
inline u32 test_memory_and_copy(Machine& m, u16 pc0, CycleRule cost) {
    const u8 value = read(m, m.dp);
    m.z = (value & operand(m, pc0)) == 0;
    cell(m, m.r - 1) = value;
    return cost.count();
}

}  // namespace kestrive::cpu::ops
