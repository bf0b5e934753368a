// Short programs with exactly known results: each starts from a power-on
// state plus the cells it names, and every field it does not name must be
// unchanged at the end (the whole state is compared).
#include <gtest/gtest.h>

#include "cpu/machine.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::cpu::IRAM_A;
using kestrive::cpu::IRAM_B;
using kestrive::cpu::IRAM_I;
using kestrive::cpu::Machine;
using namespace kestrive::testing;

// 75 + 9C = 111 leaves 11 and raises C; ADCM adds that C to the next byte, 12 + 00 + 1 = 13. LP
// and LIA in between must not disturb C.
TEST(CpuExample, AddWithCarryOutThenAddCarry) {
    // LP 10; LIA 9C; ADM; LP 11; LIA 00; ADCM
    Machine m = with_code({0x90, 0x02, 0x9C, 0x44, 0x91, 0x02, 0x00, 0xC4});
    put_iram(m, 0x10, {0x75, 0x12});
    Machine want = m;

    EXPECT_EQ(execute(m, 3), 2u + 4 + 3);
    EXPECT_EQ(m.iram[0x10], 0x11);
    EXPECT_TRUE(m.c);
    EXPECT_FALSE(m.z);

    EXPECT_EQ(execute(m, 3), 2u + 4 + 3);
    // want still has C clear from power-on, so ADCM must also drop the C it used.
    want.pc = 0x4008;
    want.p = 0x11;
    put_iram(want, 0x10, {0x11, 0x13});
    want.iram[IRAM_A] = 0x00;
    EXPECT_TRUE(same_state(m, want));
}

// CPIA and SBIA set the flags from the same subtraction, but only SBIA stores it: 41 - 42 leaves A
// = 41 after CPIA and FF after SBIA.
TEST(CpuExample, CompareAndSubtractImmediate) {
    struct Case {
        std::uint8_t opcode, n, a_after;
        bool c, z;
    };
    const Case cases[] = {
        {0x67, 0x42, 0x41, true, false},   // CPIA 42: below
        {0x67, 0x41, 0x41, false, true},   // CPIA 41: equal
        {0x67, 0x40, 0x41, false, false},  // CPIA 40: above
        {0x75, 0x42, 0xFF, true, false},   // SBIA 42: borrow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " " + hex(c.n));
        Machine m = with_code({c.opcode, c.n});
        m.iram[IRAM_A] = 0x41;
        Machine want = m;
        EXPECT_EQ(execute(m), 4u);
        want.pc = 0x4002;
        want.iram[IRAM_A] = c.a_after;
        want.c = c.c;
        want.z = c.z;
        EXPECT_TRUE(same_state(m, want));
    }
}

// ADN handles I + 1 decimal bytes from the cell at P downwards and adds A to the first only. 99 +
// 01 gives 00 carry 1, 99 + 1 gives 00 carry 1, 00 + 1 gives 01; P ends one below the last byte.
TEST(CpuExample, AdnCarriesThroughEveryByte) {
    // LII 2; LP 12; LIA 01; ADN on 009999
    Machine m = with_code({0x00, 0x02, 0x92, 0x02, 0x01, 0x0C});
    put_iram(m, 0x10, {0x00, 0x99, 0x99});
    Machine want = m;
    EXPECT_EQ(execute(m, 4), 4u + 2 + 4 + 13);
    put_iram(want, 0x10, {0x01, 0x00, 0x00});
    want.p = 0x0F;
    want.iram[IRAM_I] = 0x02;
    want.iram[IRAM_A] = 0x01;
    want.pc = 0x4006;
    EXPECT_TRUE(same_state(m, want));
}

// With I = 1 no third byte takes the carry, so 9999 + 1 leaves 0000 with C and Z set.
TEST(CpuExample, AdnOverflowsToZero) {
    Machine m = with_code({0x00, 0x01, 0x91, 0x02, 0x01, 0x0C});
    put_iram(m, 0x10, {0x99, 0x99});
    Machine want = m;
    EXPECT_EQ(execute(m, 4), 4u + 2 + 4 + 10);
    put_iram(want, 0x10, {0x00, 0x00});
    want.p = 0x0F;
    want.c = true;
    want.z = true;
    want.iram[IRAM_I] = 0x01;
    want.iram[IRAM_A] = 0x01;
    want.pc = 0x4006;
    EXPECT_TRUE(same_state(m, want));
}

// The last bytes go first: 34 - 35 gives 99 with a borrow, then 12 - 00 - 1 gives 11. In the
// second row the final borrow stays in C and the result is 10000 - 1199 = 8801.
TEST(CpuExample, SbwWithoutAndWithBorrow) {
    struct Case {
        std::uint8_t x0, x1, y0, y1, r0, r1;
        bool c;
    };
    const Case cases[] = {
        {0x12, 0x34, 0x00, 0x35, 0x11, 0x99, false},  // 1234 - 0035 = 1199
        {0x00, 0x35, 0x12, 0x34, 0x88, 0x01, true},   // 0035 - 1234: ten's complement 8801
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.x0) + hex(c.x1) + " - " + hex(c.y0) + hex(c.y1));
        // LII 1; LP 11; LIQ 21; SBW
        Machine m = with_code({0x00, 0x01, 0x91, 0x13, 0x21, 0x0F});
        put_iram(m, 0x10, {c.x0, c.x1});
        put_iram(m, 0x20, {c.y0, c.y1});
        Machine want = m;
        EXPECT_EQ(execute(m, 4), 4u + 2 + 4 + 10);
        put_iram(want, 0x10, {c.r0, c.r1});
        want.iram[IRAM_I] = 0x01;
        want.p = 0x0F;
        // P drops by two, from 11 to 0F, but Q by three, from 21 to 1E; stepping both alike fails
        // here.
        want.q = 0x1E;
        want.c = c.c;
        want.pc = 0x4006;
        EXPECT_TRUE(same_state(m, want));
    }
}

TEST(CpuExample, MvwdMovesFourBytes) {
    // LII 3; LIDP 8000; LP 20; MVWD
    Machine m = with_code({0x00, 0x03, 0x10, 0x80, 0x00, 0xA0, 0x18});
    put_memory(m, 0x8000, {0xDE, 0xAD, 0xBE, 0xEF});
    Machine want = m;
    EXPECT_EQ(execute(m, 4), 4u + 8 + 2 + 17);
    put_iram(want, 0x20, {0xDE, 0xAD, 0xBE, 0xEF});
    want.iram[IRAM_I] = 0x03;
    want.p = 0x24;
    // DP stops on the last byte read, while P has moved one past the last cell written.
    want.dp = 0x8003;
    want.pc = 0x4007;
    EXPECT_TRUE(same_state(m, want));
}

// The source lies one cell below the destination and bytes move one at a time, so each later step
// reads what the step before wrote. Buffering the block first would give 11 11 22 33 44 instead.
TEST(CpuExample, MvwOverOverlappingRangeRepeatsFirstByte) {
    Machine m = with_code({0x08});
    m.iram[IRAM_I] = 0x03;
    m.p = 0x21;
    m.q = 0x20;
    put_iram(m, 0x20, {0x11, 0x22, 0x33, 0x44, 0x55});
    Machine want = m;
    EXPECT_EQ(execute(m), 11u);
    put_iram(want, 0x20, {0x11, 0x11, 0x11, 0x11, 0x11});
    want.p = 0x25;
    want.q = 0x24;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// LOOP decrements the byte at the stack top and jumps back until that borrows, so a counter of 2
// runs the body three times. The displacement counts back from its own address: 4005 - 2 = 4003.
TEST(CpuExample, LoopRunsItsCounterOut) {
    // LIA 2; PUSH; 4003: INCB; 4004: LOOP 4003
    Machine m = with_code({0x02, 0x02, 0x34, 0xC2, 0x2F, 0x02});
    m.r = 0x5A;
    Machine want = m;

    EXPECT_EQ(execute(m, 4), 4u + 3 + 4 + 10);
    EXPECT_EQ(m.iram[0x59], 0x01);
    EXPECT_EQ(m.pc, 0x4003);
    EXPECT_FALSE(m.c);
    EXPECT_FALSE(m.z);

    // Reaching 00 sets Z but still jumps: the exit depends on the borrow.
    EXPECT_EQ(execute(m, 2), 4u + 10);
    EXPECT_EQ(m.iram[0x59], 0x00);
    EXPECT_EQ(m.pc, 0x4003);
    EXPECT_FALSE(m.c);
    EXPECT_TRUE(m.z);

    EXPECT_EQ(execute(m, 2), 4u + 7);
    want.pc = 0x4006;
    want.iram[IRAM_B] = 0x03;
    want.iram[IRAM_A] = 0x02;
    want.q = 0x03;
    // The spent counter stays in its cell as FF, but it is popped: want still holds R = 5A.
    want.iram[0x59] = 0xFF;
    want.c = true;
    EXPECT_TRUE(same_state(m, want));
}

// CALL pushes 4003, high byte at 5B and low byte at 5A. The return raises R again without erasing
// the two bytes, so the second comparison still expects them.
TEST(CpuExample, CallAndReturnStackBytes) {
    Machine m = with_code({0x78, 0x41, 0x23});
    m.memory.write(0x4123, 0x37);
    m.r = 0x5C;
    Machine want = m;
    EXPECT_EQ(execute(m), 8u);
    want.iram[0x5B] = 0x40;
    want.iram[0x5A] = 0x03;
    want.r = 0x5A;
    want.pc = 0x4123;
    EXPECT_TRUE(same_state(m, want));

    EXPECT_EQ(execute(m), 4u);
    want.pc = 0x4003;
    want.r = 0x5C;
    EXPECT_TRUE(same_state(m, want));
}

TEST(CpuExample, CalPushesTheAddressAfterItsTwoBytes) {
    Machine m = with_code({0xF2, 0x34});
    m.r = 0x5C;
    Machine want = m;
    EXPECT_EQ(execute(m), 7u);
    want.pc = 0x1234;
    put_iram(want, 0x5A, {0x02, 0x40});
    want.r = 0x5A;
    EXPECT_TRUE(same_state(m, want));
}

// PTC 3, 4100; CASE with three entries 41/42/43 and the default 4500.
Machine dispatch_program(std::uint8_t a) {
    // An entry is a match byte and a target, high byte first: 41 goes to 4200, 42 to 4300, 43 to
    // 4400. The default has no match byte.
    Machine m = with_code({0x7A, 0x03, 0x41, 0x00, 0x69, 0x41, 0x42, 0x00, 0x42, 0x43, 0x00, 0x43, 0x44, 0x00,
                           0x45, 0x00});
    m.r = 0x5C;
    m.iram[IRAM_A] = a;
    return m;
}

// PTC doesn't jump: it stores the entry count in D and pushes 4100. CASE then jumps without
// pushing, so the chosen routine returns to 4100 and not behind the table.
TEST(CpuExample, PtcAndCaseDispatchToTheMatchingEntry) {
    Machine m = dispatch_program(0x42);
    m.memory.write(0x4300, 0x37);  // the chosen routine only returns
    Machine want = m;
    EXPECT_EQ(execute(m), 9u);
    want.d = 0x03;
    put_iram(want, 0x5A, {0x00, 0x41});
    want.r = 0x5A;
    want.pc = 0x4004;
    EXPECT_TRUE(same_state(m, want));

    EXPECT_EQ(execute(m), 5u + 7 * 2);
    want.pc = 0x4300;
    want.z = true;
    EXPECT_TRUE(same_state(m, want));

    EXPECT_EQ(execute(m), 4u);
    EXPECT_EQ(m.pc, 0x4100);
    EXPECT_EQ(m.r, 0x5C);
}

TEST(CpuExample, PtcAndCaseTakeTheDefaultWhenNothingMatches) {
    Machine m = dispatch_program(0x5A);
    m.z = true;  // so that clearing it shows
    Machine want = m;
    EXPECT_EQ(execute(m, 2), 9u + 5 + 7 * 3);
    want.d = 0x03;
    put_iram(want, 0x5A, {0x00, 0x41});
    want.r = 0x5A;
    want.pc = 0x4500;
    want.z = false;
    EXPECT_TRUE(same_state(m, want));
}

// Displacements are unsigned and count from the displacement byte at 4001, not from the next
// instruction: 4001 + FF = 4100, 4001 - FF = 3F02, 4001 - 10 = 3FF1.
TEST(CpuExample, RelativeJumpsAtTheirLimits) {
    struct Case {
        std::uint8_t opcode, n;
        bool z;
        std::uint16_t pc;
        std::uint32_t cycles;
    };
    const Case cases[] = {
        {0x2C, 0xFF, false, 0x4100, 7},  // JRP, farthest forward
        {0x2C, 0x00, false, 0x4001, 7},  // JRP onto its own displacement byte
        {0x2D, 0xFF, false, 0x3F02, 7},  // JRM, farthest back
        {0x2D, 0x01, false, 0x4000, 7},  // JRM onto itself
        {0x2D, 0x00, false, 0x4001, 7},  // JRM onto its own displacement byte
        {0x29, 0x10, true, 0x4002, 4},   // JRNZM not taken
        {0x29, 0x10, false, 0x3FF1, 7},  // JRNZM taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " " + hex(c.n) + " Z=" + std::to_string(c.z));
        Machine m = with_code({c.opcode, c.n});
        m.z = c.z;
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        want.pc = c.pc;
        EXPECT_TRUE(same_state(m, want));
    }
}

// The three bytes form one row of six digits. The right shift walks up from the first byte and
// loses the 6; the left shift must start on the last byte and walk down, and loses the 1.
TEST(CpuExample, DigitShiftsRightAndLeft) {
    Machine m = with_code({0x1C});
    m.iram[IRAM_I] = 0x02;
    m.p = 0x30;
    put_iram(m, 0x30, {0x12, 0x34, 0x56});
    Machine want = m;
    EXPECT_EQ(execute(m), 7u);
    put_iram(want, 0x30, {0x01, 0x23, 0x45});
    want.p = 0x33;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));

    m = with_code({0x1D});
    m.iram[IRAM_I] = 0x02;
    m.p = 0x32;
    put_iram(m, 0x30, {0x12, 0x34, 0x56});
    want = m;
    EXPECT_EQ(execute(m), 7u);
    put_iram(want, 0x30, {0x23, 0x45, 0x60});
    want.p = 0x2F;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// BA is the source address, B high. Stepping from 80FF to 8100 has to carry into B.
TEST(CpuExample, DataCopiesThroughBaAndLeavesItOnTheLastByte) {
    Machine m = with_code({0x35});
    m.iram[IRAM_I] = 0x01;
    m.p = 0x10;
    m.iram[IRAM_A] = 0xFF;
    m.iram[IRAM_B] = 0x80;
    put_memory(m, 0x80FF, {0x11, 0x22});
    Machine want = m;
    EXPECT_EQ(execute(m), 15u);
    put_iram(want, 0x10, {0x11, 0x22});
    want.p = 0x12;
    want.iram[IRAM_A] = 0x00;
    want.iram[IRAM_B] = 0x81;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// P advances once per test of Xin, so it shows how many were made: I + 1 = 4 on a time-out, one
// when the first succeeds. The cycles fit 1 + 4 per test.
TEST(CpuExample, CupAndCdnWithConstantXin) {
    struct Case {
        std::uint8_t opcode;
        bool xin;
        std::uint8_t p;
        bool z;
        std::uint32_t cycles;
    };
    const Case cases[] = {
        {0x4F, false, 0x24, true, 17},  // CUP times out
        {0x4F, true, 0x21, false, 5},   // CUP sees 1 at once
        {0x6F, false, 0x21, false, 5},  // CDN sees 0 at once
        {0x6F, true, 0x24, true, 17},   // CDN times out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " Xin=" + std::to_string(c.xin));
        Machine m = with_code({c.opcode});
        m.iram[IRAM_I] = 0x03;
        m.p = 0x20;
        m.xin = c.xin;
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        want.p = c.p;
        want.z = c.z;
        want.pc = 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
}

TEST(CpuExample, TsidCopiesTheTestedByteBelowTheStackTop) {
    Machine m = with_code({0xD6, 0x80});
    m.r = 0x5A;
    m.dp = 0x8000;
    m.memory.write(0x8000, 0x81);
    Machine want = m;
    EXPECT_EQ(execute(m), 6u);
    want.iram[0x59] = 0x81;
    want.pc = 0x4002;
    EXPECT_TRUE(same_state(m, want));
}

// X (04, 05) and Y (06, 07) hold their low byte first and are stepped before the access: A loads
// from 8100 and is stored at 8FFF.
TEST(CpuExample, IxlAndDysAcrossAByteBoundary) {
    Machine m = with_code({0x24, 0x27});
    put_iram(m, 0x04, {0xFF, 0x80, 0x00, 0x90});
    m.memory.write(0x8100, 0x5A);
    Machine want = m;
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.iram[0x04], 0x00);
    EXPECT_EQ(m.iram[0x05], 0x81);
    EXPECT_EQ(m.dp, 0x8100);
    EXPECT_EQ(m.iram[IRAM_A], 0x5A);
    EXPECT_EQ(m.q, 0x05);
    EXPECT_EQ(execute(m), 7u);
    put_iram(want, 0x04, {0x00, 0x81, 0xFF, 0x8F});
    want.iram[IRAM_A] = 0x5A;
    want.dp = 0x8FFF;
    want.memory.write(0x8FFF, 0x5A);
    want.q = 0x07;
    want.pc = 0x4002;
    EXPECT_TRUE(same_state(m, want));
}

// FFFF + 0001 wraps to 0000. 0100 - 0001 = 00FF borrows only between the bytes, so C ends clear,
// and a zero high byte alone doesn't set Z.
TEST(CpuExample, AdbToZeroAndSbbWithBorrowIntoTheHighByte) {
    Machine m = with_code({0x14});
    m.p = 0x10;
    put_iram(m, 0x10, {0xFF, 0xFF});
    m.iram[IRAM_A] = 0x01;
    Machine want = m;
    EXPECT_EQ(execute(m), 5u);
    put_iram(want, 0x10, {0x00, 0x00});
    want.p = 0x11;
    want.c = true;
    want.z = true;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));

    m = with_code({0x15});
    m.p = 0x10;
    put_iram(m, 0x10, {0x00, 0x01});
    m.iram[IRAM_A] = 0x01;
    want = m;
    EXPECT_EQ(execute(m), 5u);
    put_iram(want, 0x10, {0xFF, 0x00});
    want.p = 0x11;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// PC has to step over the data byte, or 7F would run as an instruction.
TEST(CpuExample, ReadAndReadmTakeTheFollowingByte) {
    Machine m = with_code({0x56, 0x7F, 0x54, 0x99});
    m.p = 0x30;
    m.c = true;  // neither changes a flag
    Machine want = m;
    EXPECT_EQ(execute(m), 3u);
    EXPECT_EQ(m.iram[IRAM_A], 0x7F);
    EXPECT_EQ(m.pc, 0x4002);
    EXPECT_EQ(execute(m), 3u);
    want.iram[IRAM_A] = 0x7F;
    want.iram[0x30] = 0x99;
    want.pc = 0x4004;
    EXPECT_TRUE(same_state(m, want));
}

// C acts as a ninth bit: 81 becomes 02 with C = 1, which enters the next left shift as bit 0 to
// give 05.
TEST(CpuExample, RotatesThroughCarry) {
    Machine m = with_code({0x5A, 0x5A, 0xD2});
    m.iram[IRAM_A] = 0x81;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x02);
    EXPECT_TRUE(m.c);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x05);
    EXPECT_FALSE(m.c);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x02);
    EXPECT_TRUE(m.c);
    EXPECT_FALSE(m.z);
}

// Q receives the cell number of the counter: 00 for I, 02 for A.
TEST(CpuExample, CounterWrapsSetCarry) {
    Machine m = with_code({0x41});  // DECI from 00
    Machine want = m;
    EXPECT_EQ(execute(m), 4u);
    want.iram[IRAM_I] = 0xFF;
    want.c = true;
    want.q = 0x00;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));

    m = with_code({0x42});  // INCA from FF
    m.iram[IRAM_A] = 0xFF;
    want = m;
    EXPECT_EQ(execute(m), 4u);
    want.iram[IRAM_A] = 0x00;
    want.c = true;
    want.z = true;
    want.q = 0x02;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// I = 2 fills FFFE, FFFF and 0000; DP stops on the last byte written, not behind it.
TEST(CpuExample, FildWrapsPastFfff) {
    Machine m = with_code({0x1F});
    m.iram[IRAM_I] = 0x02;
    m.iram[IRAM_A] = 0xAA;
    m.dp = 0xFFFE;
    Machine want = m;
    EXPECT_EQ(execute(m), 10u);
    want.memory.write(0xFFFE, 0xAA);
    want.memory.write(0xFFFF, 0xAA);
    want.memory.write(0x0000, 0xAA);
    want.dp = 0x0000;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// The operand is a mask: 08 AND 08 clears Z, 08 AND 01 gives zero and sets it.
TEST(CpuExample, TestChecksTheTestByte) {
    Machine m = with_code({0x6B, 0x08, 0x6B, 0x01});
    m.test_byte = 0x08;
    EXPECT_EQ(execute(m), 4u);
    EXPECT_FALSE(m.z);
    EXPECT_EQ(execute(m), 4u);
    EXPECT_TRUE(m.z);
    EXPECT_EQ(m.pc, 0x4004);
}

}  // namespace
