// The instruction groups one by one: flags at their edges, counts of 0,
// overlapping and wrapping ranges, both sides of every condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "cpu/machine.h"
#include "isa/isa.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::OPCODE_TABLE;
using kestrive::OperandKind;
using kestrive::cpu::IRAM_A;
using kestrive::cpu::IRAM_B;
using kestrive::cpu::IRAM_I;
using kestrive::cpu::IRAM_J;
using kestrive::cpu::Machine;
using kestrive::cpu::StepStatus;
using namespace kestrive::testing;

// ---- Decoding ---------------------------------------------------------------

TEST(CpuDecode, ExactlyTheBytesWithoutARowAreIllegal) {
    const std::set<int> illegal = {0x16, 0x17, 0x2E, 0x33, 0x36, 0x3C, 0x3D, 0x3E, 0x3F, 0x5C, 0x5E, 0x68, 0x6A,
                                   0x6C, 0x6D, 0x6E, 0x73, 0x76, 0x77, 0xCD, 0xCF, 0xD3, 0xD7, 0xD9, 0xDC, 0xDE};
    // A set swallows duplicates, so a byte typed twice above would shrink it; the size check
    // catches that before the loop relies on the list.
    ASSERT_EQ(illegal.size(), 26u);
    // Each of the 256 opcodes runs once with three operand bytes behind it, and its expected
    // status follows from three exceptions: the illegal list, 72 and 7B. Whatever is left must
    // execute, so a new or dropped opcode fails here until the list is changed.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(hex(static_cast<unsigned>(byte)));
        Machine m = with_code({static_cast<std::uint8_t>(byte), 0x01, 0x02, 0x03});
        // Gives opcodes that push or pop a stack clear of the register cells.
        m.r = 0x5A;
        const Machine before = m;
        const kestrive::cpu::StepResult r = kestrive::cpu::step(m);
        if (illegal.count(byte) != 0) {
            EXPECT_EQ(r.status, StepStatus::ILLEGAL);
        } else if (byte == 0x72) {
            EXPECT_EQ(r.status, StepStatus::UNMODELLED);
        } else if (byte == 0x7B) {
            EXPECT_EQ(r.status, StepStatus::HALTED);
            continue;
        } else {
            EXPECT_EQ(r.status, StepStatus::EXECUTED);
            continue;
        }
        // An illegal or unmodelled byte must cost nothing and leave the whole state as it was, PC
        // included, so a caller finds PC still on the byte that stopped it.
        EXPECT_EQ(r.cycles, 0u);
        EXPECT_TRUE(same_state(m, before));
    }
}

// The length is asked for an address, not for PC. 56 and 54 count as 2 because their data byte
// follows in the code; CASE, 69, counts as 1 although its table follows. The illegal bytes 16 and
// D7 still have length 1, so a walk over code can go on past them.
TEST(CpuDecode, RuntimeLengthCountsTheDataByteOfReadAndReadm) {
    struct Case {
        std::uint8_t opcode, length;
    };
    const Case cases[] = {{0x56, 2}, {0x54, 2}, {0x7A, 4}, {0x10, 3}, {0x78, 3}, {0x02, 2}, {0xE5, 2},
                          {0xBF, 1}, {0x69, 1}, {0x37, 1}, {0x72, 2}, {0x16, 1}, {0xD7, 1}};
    Machine m;
    for (const Case& c : cases) {
        m.memory.write(0x5000, c.opcode);
        EXPECT_EQ(kestrive::cpu::runtime_length(m, 0x5000), c.length) << hex(c.opcode);
    }
}

TEST(CpuDecode, PowerOnStateIsAllZero) {
    const Machine m;
    Machine zero;
    // The arrays are filled by hand, so that the comparison doesn't merely set one default state
    // against another.
    zero.iram.fill(0);
    std::fill(zero.memory.bytes().begin(), zero.memory.bytes().end(), 0);
    EXPECT_TRUE(same_state(m, zero));
    EXPECT_EQ(m.memory.bytes().size(), 0x10000u);
    EXPECT_EQ(m.iram.size(), 0x80u);
    EXPECT_FALSE(m.xin);
    EXPECT_EQ(m.in_a | m.in_b | m.test_byte, 0);
}

// ---- Loads, stores, register moves -------------------------------------------

TEST(CpuMove, ImmediateLoadsAndPointerLoadsKeepSevenBits) {
    // pointer selects P or Q through a pointer to member; where it is null, the row names the RAM
    // cell to look at, and cell is ignored in the other rows. Cell loads keep all eight bits, 9A
    // stays 9A, but the pointers keep seven: 85 becomes 05 and FF becomes 7F, while 7F, the
    // largest value that fits, passes unchanged.
    struct Case {
        std::uint8_t opcode, n;
        std::uint8_t Machine::*pointer;  // null: the result is a RAM cell
        std::uint8_t cell, want;
    };
    const Case cases[] = {
        {0x00, 0x9A, nullptr, IRAM_I, 0x9A},     {0x01, 0x9B, nullptr, IRAM_J, 0x9B},
        {0x02, 0x9C, nullptr, IRAM_A, 0x9C},     {0x03, 0x9D, nullptr, IRAM_B, 0x9D},
        {0x12, 0x85, &Machine::p, 0, 0x05},      {0x13, 0xFF, &Machine::q, 0, 0x7F},
        {0x12, 0x7F, &Machine::p, 0, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " " + hex(c.n));
        Machine m = with_code({c.opcode, c.n});
        EXPECT_EQ(execute(m), 4u);
        EXPECT_EQ(m.pc, 0x4002);
        EXPECT_EQ(c.pointer != nullptr ? m.*c.pointer : m.iram[c.cell], c.want);
    }
}

// LIDL replaces the low byte of DP only: 1234 becomes 1256, with 12 kept from the LIDP before it.
TEST(CpuMove, DataPointerLoads) {
    Machine m = with_code({0x10, 0x12, 0x34, 0x11, 0x56});  // LIDP 1234; LIDL 56
    EXPECT_EQ(execute(m), 8u);
    EXPECT_EQ(m.dp, 0x1234);
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.dp, 0x1256);
    EXPECT_EQ(m.pc, 0x4005);
}

// The opcode itself carries the value, so 80 to BF reach P = 00 to 3F and no further. Starting
// from 7F makes a stale P visible, as no opcode in the range yields it, and shows that bit 6 is
// cleared as well.
TEST(CpuMove, LpTakesSixBitsFromEveryOpcodeOfItsRange) {
    for (unsigned op = 0x80; op <= 0xBF; ++op) {
        Machine m = with_code({static_cast<std::uint8_t>(op)});
        m.p = 0x7F;
        EXPECT_EQ(execute(m), 2u);
        EXPECT_EQ(m.p, op - 0x80) << hex(op);
        EXPECT_EQ(m.pc, 0x4001);
    }
}

TEST(CpuMove, PointersToAndFromA) {
    // STP, STQ, STR keep 7 bits of A = FF.
    for (std::uint8_t op : {0x30, 0x31, 0x32}) {
        Machine m = with_code({op});
        m.iram[IRAM_A] = 0xFF;
        EXPECT_EQ(execute(m), 2u);
        EXPECT_EQ(op == 0x30 ? m.p : op == 0x31 ? m.q : m.r, 0x7F) << hex(op);
    }
    // LDP, LDQ, LDR, CLRA
    Machine m = with_code({0x20, 0x21, 0x22, 0x23});
    m.p = 0x11;
    m.q = 0x22;
    m.r = 0x7F;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x11);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x22);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x7F);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x00);
}

TEST(CpuMove, MovesBetweenARamAndMemory) {
    // STD; MVDM; MVMD; LDD; LDM; EXAB; EXAM; SWP, one at a time from the same state.
    struct Case {
        // a to memory_dp give the four places afterwards, changed or not, so a row also states
        // what its opcode must leave alone. The four starting values differ, which shows a copy
        // from the wrong place; SWP exchanges the two digits of A, 3C to C3.
        std::uint8_t opcode;
        std::uint32_t cycles;
        std::uint8_t a, b, cell_p, memory_dp;
    };
    // Start: A = 3C, B = 77, P = 30 with (30) = 5A, DP = 8000 with [8000] = 91.
    const Case cases[] = {
        {0x52, 2, 0x3C, 0x77, 0x5A, 0x3C},  // STD   [DP] <- A
        {0x53, 3, 0x3C, 0x77, 0x5A, 0x5A},  // MVDM  [DP] <- (P)
        {0x55, 3, 0x3C, 0x77, 0x91, 0x91},  // MVMD  (P) <- [DP]
        {0x57, 3, 0x91, 0x77, 0x5A, 0x91},  // LDD   A <- [DP]
        {0x59, 2, 0x5A, 0x77, 0x5A, 0x91},  // LDM   A <- (P)
        {0xDA, 3, 0x77, 0x3C, 0x5A, 0x91},  // EXAB
        {0xDB, 3, 0x5A, 0x77, 0x3C, 0x91},  // EXAM
        {0x58, 2, 0xC3, 0x77, 0x5A, 0x91},  // SWP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode));
        Machine m = with_code({c.opcode});
        m.iram[IRAM_A] = 0x3C;
        m.iram[IRAM_B] = 0x77;
        m.p = 0x30;
        m.iram[0x30] = 0x5A;
        m.dp = 0x8000;
        m.memory.write(0x8000, 0x91);
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        want.iram[IRAM_A] = c.a;
        want.iram[IRAM_B] = c.b;
        want.iram[0x30] = c.cell_p;
        want.memory.write(0x8000, c.memory_dp);
        want.pc = 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
}

// The pair holds its low byte first, and the step carries or borrows across both: 12FF + 1 = 1300
// writes 00 and 13. FFFF and 0000 wrap into each other. DP receives the new address and Q ends on
// the number of the high cell, 05 for X and 07 for Y.
TEST(CpuMove, IndexStepsWrapAndSetDpAndQ) {
    struct Case {
        std::uint8_t opcode;
        std::uint8_t low_cell;
        std::uint16_t before, after;
        std::uint8_t q;
    };
    const Case cases[] = {
        {0x04, 0x04, 0xFFFF, 0x0000, 0x05},  // IX
        {0x05, 0x04, 0x0000, 0xFFFF, 0x05},  // DX
        {0x06, 0x06, 0x12FF, 0x1300, 0x07},  // IY
        {0x07, 0x06, 0x1300, 0x12FF, 0x07},  // DY
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode));
        Machine m = with_code({c.opcode});
        m.iram[c.low_cell] = static_cast<std::uint8_t>(c.before);
        m.iram[c.low_cell + 1] = static_cast<std::uint8_t>(c.before >> 8);
        Machine want = m;
        EXPECT_EQ(execute(m), 6u);
        want.iram[c.low_cell] = static_cast<std::uint8_t>(c.after);
        want.iram[c.low_cell + 1] = static_cast<std::uint8_t>(c.after >> 8);
        want.dp = c.after;
        want.q = c.q;
        want.pc = 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
    // DXL loads from the new address; IYS stores A there.
    Machine m = with_code({0x25, 0x26});
    // X = 8100 steps back to 80FF, where 44 is loaded; Y = FFFF steps on to 0000, where that A is
    // stored. The second half depends on the first, so 44 at 0000 proves both.
    put_iram(m, 0x04, {0x00, 0x81, 0xFF, 0xFF});
    m.memory.write(0x80FF, 0x44);
    EXPECT_EQ(execute(m, 2), 14u);
    EXPECT_EQ(m.iram[IRAM_A], 0x44);
    EXPECT_EQ(m.memory.read(0x0000), 0x44);
    EXPECT_EQ(m.dp, 0x0000);
    EXPECT_EQ(m.q, 0x07);
}

// ---- Arithmetic and logic on bytes ---------------------------------------------

enum class Where { P_WITH_A, P_WITH_N, A_WITH_N, DP_WITH_N };

// where names the target and the other operand. x is the target's byte beforehand and y the second
// operand, taken from A in the P_WITH_A form and from the byte after the opcode otherwise. For
// compares and tests result equals x, since they only set flags.
struct AluCase {
    const char* name;
    std::uint8_t opcode;
    Where where;
    std::uint8_t x, y;
    bool c_in;
    std::uint8_t result;  // the byte at the target afterwards
    bool c, z;
    std::uint32_t cycles;
};

// Additions, subtractions and compares replace C, while the AND, OR and test rows expect it to
// come out as it went in. ADCM and SBCM count the incoming C: 00 - FF - 1 = -100 in hex, which
// leaves 00 with both C and Z set.
TEST(CpuAlu, FlagsAtTheEdges) {
    const AluCase cases[] = {
        {"ADM carry out", 0x44, Where::P_WITH_A, 0x75, 0x9C, false, 0x11, true, false, 3},
        {"ADM to zero", 0x44, Where::P_WITH_A, 0x80, 0x80, false, 0x00, true, true, 3},
        {"ADM ignores C", 0x44, Where::P_WITH_A, 0x01, 0x01, true, 0x02, false, false, 3},
        {"SBM borrow", 0x45, Where::P_WITH_A, 0x05, 0x06, false, 0xFF, true, false, 3},
        {"SBM to zero", 0x45, Where::P_WITH_A, 0x06, 0x06, true, 0x00, false, true, 3},
        {"ADCM carry in to zero", 0xC4, Where::P_WITH_A, 0xFF, 0x00, true, 0x00, true, true, 3},
        {"ADCM FF+FF+1", 0xC4, Where::P_WITH_A, 0xFF, 0xFF, true, 0xFF, true, false, 3},
        {"ADCM no carry in", 0xC4, Where::P_WITH_A, 0x10, 0x20, false, 0x30, false, false, 3},
        {"SBCM 00-FF-1", 0xC5, Where::P_WITH_A, 0x00, 0xFF, true, 0x00, true, true, 3},
        {"SBCM 05-04-1", 0xC5, Where::P_WITH_A, 0x05, 0x04, true, 0x00, false, true, 3},
        {"SBCM 05-05-1", 0xC5, Where::P_WITH_A, 0x05, 0x05, true, 0xFF, true, false, 3},
        {"ANMA keeps C", 0x46, Where::P_WITH_A, 0xF0, 0x0F, true, 0x00, true, true, 3},
        {"ORMA keeps C", 0x47, Where::P_WITH_A, 0x00, 0x00, true, 0x00, true, true, 3},
        {"ORMA nonzero", 0x47, Where::P_WITH_A, 0x40, 0x02, false, 0x42, false, false, 3},
        {"TSMA stores nothing", 0xC6, Where::P_WITH_A, 0xF0, 0x10, true, 0xF0, true, false, 3},
        {"TSMA zero", 0xC6, Where::P_WITH_A, 0xF0, 0x0F, false, 0xF0, false, true, 3},
        {"CPMA below", 0xC7, Where::P_WITH_A, 0x10, 0x20, false, 0x10, true, false, 3},
        {"CPMA equal", 0xC7, Where::P_WITH_A, 0x20, 0x20, true, 0x20, false, true, 3},
        {"ANIM", 0x60, Where::P_WITH_N, 0x3C, 0x0F, true, 0x0C, true, false, 4},
        {"ORIM", 0x61, Where::P_WITH_N, 0x00, 0x00, false, 0x00, false, true, 4},
        {"TSIM", 0x62, Where::P_WITH_N, 0x80, 0x7F, false, 0x80, false, true, 4},
        {"CPIM above", 0x63, Where::P_WITH_N, 0x90, 0x10, true, 0x90, false, false, 4},
        {"ADIM carry", 0x70, Where::P_WITH_N, 0xF0, 0x10, false, 0x00, true, true, 4},
        {"SBIM borrow", 0x71, Where::P_WITH_N, 0x00, 0x01, false, 0xFF, true, false, 4},
        {"ANIA", 0x64, Where::A_WITH_N, 0xAA, 0x55, false, 0x00, false, true, 4},
        {"ORIA", 0x65, Where::A_WITH_N, 0xA0, 0x05, true, 0xA5, true, false, 4},
        {"TSIA", 0x66, Where::A_WITH_N, 0x01, 0x01, false, 0x01, false, false, 4},
        {"CPIA below", 0x67, Where::A_WITH_N, 0x00, 0xFF, false, 0x00, true, false, 4},
        {"ADIA", 0x74, Where::A_WITH_N, 0x7F, 0x01, true, 0x80, false, false, 4},
        {"SBIA to zero", 0x75, Where::A_WITH_N, 0x42, 0x42, true, 0x00, false, true, 4},
        {"ANID", 0xD4, Where::DP_WITH_N, 0xF3, 0x0C, true, 0x00, true, true, 6},
        {"ORID", 0xD5, Where::DP_WITH_N, 0x01, 0x80, false, 0x81, false, false, 6},
    };
    for (const AluCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool has_operand = c.where != Where::P_WITH_A;
        Machine m = has_operand ? with_code({c.opcode, c.y}) : with_code({c.opcode});
        m.p = 0x30;
        m.dp = 0x8000;
        m.c = c.c_in;
        // Z starts as the opposite of what is expected, so an opcode that forgets to write it
        // fails.
        m.z = !c.z;
        // Points into m, so it serves for the setup only; the expected byte goes into want by name
        // further down.
        std::uint8_t* target = c.where == Where::A_WITH_N    ? &m.iram[IRAM_A]
                               : c.where == Where::DP_WITH_N ? &m.memory.bytes()[0x8000]
                                                             : &m.iram[0x30];
        *target = c.x;
        if (c.where == Where::P_WITH_A) m.iram[IRAM_A] = c.y;
        // The copy has to come after x and A are in place, or want would differ from m in its
        // inputs.
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        if (c.where == Where::A_WITH_N) want.iram[IRAM_A] = c.result;
        else if (c.where == Where::DP_WITH_N) want.memory.write(0x8000, c.result);
        else want.iram[0x30] = c.result;
        want.c = c.c;
        want.z = c.z;
        want.pc = has_operand ? 0x4002 : 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
}

// The registers are RAM cells, so P can aim at them. With P = 02 both operands of ADM are A: 81 +
// 81 = 102 leaves 02 and C.
TEST(CpuAlu, PointerOntoARegisterCellWorksOnTheRegister) {
    Machine m = with_code({0x82, 0x44});  // LP 02; ADM: A + A
    m.iram[IRAM_A] = 0x81;
    EXPECT_EQ(execute(m, 2), 5u);
    EXPECT_EQ(m.iram[IRAM_A], 0x02);
    EXPECT_TRUE(m.c);
    m = with_code({0x80, 0x60, 0x0F});  // LP 00; ANIM 0F masks I
    m.iram[IRAM_I] = 0xAB;
    EXPECT_EQ(execute(m, 2), 6u);
    EXPECT_EQ(m.iram[IRAM_I], 0x0B);
}

TEST(CpuAlu, CounterIncrementsAndDecrements) {
    struct Reg {
        std::uint8_t inc, dec, cell;
    };
    const Reg regs[] = {{0x40, 0x41, 0x00}, {0xC0, 0xC1, 0x01}, {0x42, 0x43, 0x02}, {0xC2, 0xC3, 0x03},
                        {0x48, 0x49, 0x08}, {0xC8, 0xC9, 0x09}, {0x4A, 0x4B, 0x0A}, {0xCA, 0xCB, 0x0B}};
    struct Edge {
        bool inc;
        std::uint8_t before, after;
        bool c, z;
    };
    const Edge edges[] = {{true, 0xFF, 0x00, true, true},   {true, 0x00, 0x01, false, false},
                          {true, 0x7F, 0x80, false, false}, {false, 0x00, 0xFF, true, false},
                          {false, 0x01, 0x00, false, true}, {false, 0x80, 0x7F, false, false}};
    for (const Reg& r : regs) {
        for (const Edge& e : edges) {
            const std::uint8_t op = e.inc ? r.inc : r.dec;
            SCOPED_TRACE(hex(op) + " from " + hex(e.before));
            Machine m = with_code({op});
            m.iram[r.cell] = e.before;
            // 33 is no cell in the table, so a Q that isn't written shows, even for cell 00. C and
            // Z start opposite for the same reason.
            m.q = 0x33;
            m.c = !e.c;
            m.z = !e.z;
            Machine want = m;
            EXPECT_EQ(execute(m), 4u);
            want.iram[r.cell] = e.after;
            want.c = e.c;
            want.z = e.z;
            want.q = r.cell;
            want.pc = 0x4001;
            EXPECT_TRUE(same_state(m, want));
        }
    }
}

TEST(CpuAlu, PointerStepsWrapModulo80) {
    Machine m = with_code({0x50, 0x51, 0x51});  // INCP; DECP; DECP
    m.p = 0x7F;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.p, 0x00);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.p, 0x7F);
    m.p = 0x00;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.p, 0x7F);
}

// The low bytes go first and their carry enters the high step: 80 + 80 leaves 00 carry 1, then 12
// + 01 + 1 = 14. Z covers both bytes, so the 00 in 1400 doesn't set it.
TEST(CpuAlu, AdbAndSbbCarryBetweenTheirBytes) {
    struct Case {
        std::uint8_t opcode, low, high, a, b, low_after, high_after;
        bool c, z;
    };
    const Case cases[] = {
        {0x14, 0x80, 0x12, 0x80, 0x01, 0x00, 0x14, false, false},  // 1280 + 0180 = 1400
        {0x14, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, true, true},    // 8000 + 8000 overflows to 0
        {0x15, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, true, false},   // 0000 - 0001
        {0x15, 0x34, 0x12, 0x34, 0x12, 0x00, 0x00, false, true},   // equal
        {0x15, 0x00, 0x01, 0x01, 0x01, 0xFF, 0xFF, true, false},   // 0100 - 0101: borrow through both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " " + hex(c.high) + hex(c.low) + " " + hex(c.b) + hex(c.a));
        Machine m = with_code({c.opcode});
        m.p = 0x10;
        put_iram(m, 0x10, {c.low, c.high});
        m.iram[IRAM_A] = c.a;
        m.iram[IRAM_B] = c.b;
        m.c = !c.c;  // the incoming carry is not used
        Machine want = m;
        EXPECT_EQ(execute(m), 5u);
        put_iram(want, 0x10, {c.low_after, c.high_after});
        want.p = 0x11;
        want.c = c.c;
        want.z = c.z;
        want.pc = 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
}

// The low step must be written back before the high step reads B: 10 + 01 = 11, then 20 + 11 = 31.
// Reading BA in advance would give 30.
TEST(CpuAlu, AdbOnBAddsTheNewBInItsHighStep) {
    // P = 03: the low step adds A to B, the high step adds that new B to (04).
    Machine m = with_code({0x14});
    m.p = 0x03;
    m.iram[IRAM_A] = 0x01;
    m.iram[IRAM_B] = 0x10;
    m.iram[0x04] = 0x20;
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.iram[IRAM_B], 0x11);
    EXPECT_EQ(m.iram[0x04], 0x31);
    EXPECT_EQ(m.p, 0x04);
    // At P = 7F the high byte is cell 00.
    m = with_code({0x14});
    // FF + 01 carries into cell 00, which is I: 00 + 00 + 1 = 01, and P wraps with it.
    m.p = 0x7F;
    m.iram[0x7F] = 0xFF;
    m.iram[IRAM_A] = 0x01;
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.iram[0x7F], 0x00);
    EXPECT_EQ(m.iram[0x00], 0x01);
    EXPECT_EQ(m.p, 0x00);
}

TEST(CpuAlu, RotatesKeepZ) {
    Machine m = with_code({0xD2, 0xD2});  // SR; SR with A = 01
    m.iram[IRAM_A] = 0x01;
    m.z = true;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x00);
    EXPECT_TRUE(m.c);
    EXPECT_TRUE(m.z);
    // The C left by the first shift enters as bit 7, giving 80, and the 0 shifted out clears C.
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x80);
    EXPECT_FALSE(m.c);
}

TEST(CpuAlu, SetAndResetCarryBothSetZ) {
    Machine m = with_code({0xD0, 0xD1});
    EXPECT_EQ(execute(m), 2u);
    EXPECT_TRUE(m.c);
    EXPECT_TRUE(m.z);
    // Cleared by hand so that the second opcode has to set Z itself.
    m.z = false;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_FALSE(m.c);
    EXPECT_TRUE(m.z);
}

}  // namespace
