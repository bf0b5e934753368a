// Block instructions: moves, exchanges, fills, DATA, decimal arithmetic and
// digit shifts, with counts of 0, overlap, their own count cell in range
// and pointers wrapping at 80.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/machine.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::cpu::IRAM_A;
using kestrive::cpu::IRAM_B;
using kestrive::cpu::IRAM_I;
using kestrive::cpu::IRAM_J;
using kestrive::cpu::Machine;
using namespace kestrive::testing;

// ---- Moves and exchanges inside the RAM ----------------------------------------

TEST(CpuBlock, MvwOfOneByteWhenIIsZero) {
    // A count of 00 still moves one byte: 77 goes from 30 to 20, P and Q each go up by one, and
    // the 88 at 31 stays behind. The cost of 5 cycles is the base to which the longer MVW tests
    // add 2 for each further byte.
    Machine m = with_code({0x08});
    m.p = 0x20;
    m.q = 0x30;
    m.iram[0x30] = 0x77;
    m.iram[0x31] = 0x88;
    // The expected machine is copied after the setup and before the run, then given just the
    // changes the instruction should make. Copying it later would take the results of the run into
    // the expectation.
    Machine want = m;
    EXPECT_EQ(execute(m), 5u);
    want.iram[0x20] = 0x77;
    want.p = 0x21;
    want.q = 0x31;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// The ranges overlap with the source one cell above the target, so the copy has to run upwards:
// each source byte is read before the next step overwrites it. I = 03 moves four bytes at 5 + 2 *
// 3 = 11 cycles.
TEST(CpuBlock, MvwWithSourceAboveShiftsTheRangeDown) {
    Machine m = with_code({0x08});
    m.iram[IRAM_I] = 0x03;
    m.p = 0x20;
    m.q = 0x21;
    put_iram(m, 0x20, {0x11, 0x22, 0x33, 0x44, 0x55});
    EXPECT_EQ(execute(m), 11u);
    // The fifth 55 is not a moved byte. It is the old content of 24, the last source cell, which
    // lies outside the target range 20 to 23.
    const std::uint8_t shifted[] = {0x22, 0x33, 0x44, 0x55, 0x55};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.iram[0x20 + i], shifted[i]) << i;
    EXPECT_EQ(m.p, 0x24);
    EXPECT_EQ(m.q, 0x25);
}

TEST(CpuBlock, MvbAndExbCountWithJ) {
    Machine m = with_code({0x0A});  // MVB, J = 1, I = 5 unused
    m.iram[IRAM_I] = 0x05;
    m.iram[IRAM_J] = 0x01;
    m.p = 0x20;
    m.q = 0x30;
    put_iram(m, 0x30, {0xA1, 0xA2, 0xA3});
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.iram[0x20], 0xA1);
    EXPECT_EQ(m.iram[0x21], 0xA2);
    // The third source byte A3 must not arrive. This cell still being 00 marks the end of the
    // two-byte range.
    EXPECT_EQ(m.iram[0x22], 0x00);
    EXPECT_EQ(m.p, 0x22);
    EXPECT_EQ(m.q, 0x32);

    // Assigning a fresh machine drops everything the MVB run left behind, J = 01 included, so this
    // exchange runs with J = 00 and swaps the first pair alone.
    m = with_code({0x0B});  // EXB with J = 0: one pair
    m.iram[IRAM_I] = 0x05;
    m.p = 0x20;
    m.q = 0x30;
    put_iram(m, 0x20, {0x01, 0x02});
    put_iram(m, 0x30, {0x0A, 0x0B});
    EXPECT_EQ(execute(m), 6u);
    EXPECT_EQ(m.iram[0x20], 0x0A);
    EXPECT_EQ(m.iram[0x30], 0x01);
    EXPECT_EQ(m.iram[0x21], 0x02);
    EXPECT_EQ(m.iram[0x31], 0x0B);
    EXPECT_EQ(m.p, 0x21);
    EXPECT_EQ(m.q, 0x31);
}

TEST(CpuBlock, ExwSwapsBothRanges) {
    Machine m = with_code({0x09});
    m.iram[IRAM_I] = 0x01;
    m.p = 0x10;
    m.q = 0x20;
    put_iram(m, 0x10, {0x01, 0x02});
    put_iram(m, 0x20, {0x0A, 0x0B});
    Machine want = m;
    EXPECT_EQ(execute(m), 9u);
    put_iram(want, 0x10, {0x0A, 0x0B});
    put_iram(want, 0x20, {0x01, 0x02});
    want.p = 0x12;
    want.q = 0x22;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

TEST(CpuBlock, CountIsTakenBeforeTheMoveOverwritesIt) {
    // MVW into 00 and 01: I becomes 05 but two bytes move, at the cost of I = 1.
    Machine m = with_code({0x08});
    // If the count were read again after the first step, the 05 just written to 00 would stretch
    // the move to six bytes, and both the untouched cell 02 and the 7 cycles would fail.
    m.iram[IRAM_I] = 0x01;
    m.p = 0x00;
    m.q = 0x10;
    put_iram(m, 0x10, {0x05, 0x06, 0x07});
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.iram[0x00], 0x05);
    EXPECT_EQ(m.iram[0x01], 0x06);
    EXPECT_EQ(m.iram[0x02], 0x00);
    EXPECT_EQ(m.p, 0x02);
    EXPECT_EQ(m.q, 0x12);
}

TEST(CpuBlock, EveryBlockInstructionTakesItsCountBeforeOverwritingIt) {
    // Each starts with its count 01 (two bytes) and writes a larger value
    // into the count cell at its first step; it still moves two bytes and
    // costs the cycles of a count of 01.
    struct Cell {
        // One RAM cell as an address and a value, used to seed the machine as well as to list the
        // cells expected to change.
        std::uint8_t address, value;
    };
    struct Case {
        const char* name;
        std::uint8_t opcode, count_cell, p, q, a, b;
        std::vector<Cell> ram_in;
        std::vector<std::uint8_t> memory_in;  // from 8000
        std::uint32_t cycles;
        std::uint8_t p_after, q_after;
        std::uint16_t dp_after;
        std::vector<Cell> ram_after;
        std::vector<std::uint8_t> memory_after;  // from 8000
        bool c, z;
    };
    // In the exchange rows the old count travels too: EXWD puts 05 06 into 00 and 01 and leaves 01
    // 00 at 8000. The memory pointer moves by the count and not by the number of bytes, so two
    // bytes take DP from 8000 to 8001.
    const Case cases[] = {
        {"EXW", 0x09, 0x00, 0x00, 0x10, 0x00, 0x00, {{0x10, 0x05}, {0x11, 0x06}}, {}, 9, 0x02, 0x12, 0x8000,
         {{0x00, 0x05}, {0x01, 0x06}, {0x10, 0x01}, {0x11, 0x00}}, {}, false, false},
        {"MVB", 0x0A, 0x01, 0x01, 0x10, 0x00, 0x00, {{0x10, 0x07}, {0x11, 0x08}, {0x12, 0x09}}, {}, 7, 0x03, 0x12,
         0x8000, {{0x01, 0x07}, {0x02, 0x08}}, {}, false, false},
        {"EXB", 0x0B, 0x01, 0x01, 0x10, 0x00, 0x00, {{0x10, 0x07}, {0x11, 0x08}}, {}, 9, 0x03, 0x12, 0x8000,
         {{0x01, 0x07}, {0x02, 0x08}, {0x10, 0x01}, {0x11, 0x00}}, {}, false, false},
        {"MVWD", 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, {}, {0x05, 0x06, 0x07}, 9, 0x02, 0x00, 0x8001,
         {{0x00, 0x05}, {0x01, 0x06}}, {0x05, 0x06, 0x07}, false, false},
        {"EXWD", 0x19, 0x00, 0x00, 0x00, 0x00, 0x00, {}, {0x05, 0x06, 0x07}, 13, 0x02, 0x00, 0x8001,
         {{0x00, 0x05}, {0x01, 0x06}}, {0x01, 0x00, 0x07}, false, false},
        {"MVBD", 0x1A, 0x01, 0x01, 0x00, 0x00, 0x00, {}, {0x05, 0x06, 0x07}, 9, 0x03, 0x00, 0x8001,
         {{0x01, 0x05}, {0x02, 0x06}}, {0x05, 0x06, 0x07}, false, false},
        {"EXBD", 0x1B, 0x01, 0x01, 0x00, 0x00, 0x00, {}, {0x05, 0x06, 0x07}, 13, 0x03, 0x00, 0x8001,
         {{0x01, 0x05}, {0x02, 0x06}}, {0x01, 0x00, 0x07}, false, false},
        // From BA = 8000; afterwards BA = 8001.
        {"DATA", 0x35, 0x00, 0x00, 0x00, 0x00, 0x80, {}, {0x05, 0x06, 0x07}, 15, 0x02, 0x00, 0x8000,
         {{0x00, 0x05}, {0x01, 0x06}, {0x02, 0x01}}, {0x05, 0x06, 0x07}, false, false},
        // The number (7F)(00) = 00 01 plus (1F)(20) = 00 01: 00 02.
        {"ADW", 0x0E, 0x00, 0x00, 0x20, 0x00, 0x00, {{0x20, 0x01}}, {}, 10, 0x7E, 0x1D, 0x8000, {{0x00, 0x02}}, {},
         false, false},
        // 00 01 minus 00 91: the low byte becomes 10 with a borrow, the
        // high byte 00 - 00 - 1 = 99.
        {"SBW", 0x0F, 0x00, 0x00, 0x20, 0x00, 0x00, {{0x20, 0x91}}, {}, 10, 0x7E, 0x1D, 0x8000,
         {{0x00, 0x10}, {0x7F, 0x99}}, {}, true, false},
        {"SBN", 0x0D, 0x00, 0x00, 0x20, 0x91, 0x00, {}, {}, 10, 0x7E, 0x20, 0x8000, {{0x00, 0x10}, {0x7F, 0x99}},
         {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = with_code({c.opcode});
        // The count goes in first and the row's cells follow, so a row whose ram_in named the
        // count cell would replace the 01. A and B are set for every row, but matter just to SBN,
        // which subtracts A, and DATA, which reads from BA.
        m.iram[c.count_cell] = 0x01;
        m.iram[IRAM_A] = c.a;
        m.iram[IRAM_B] = c.b;
        m.p = c.p;
        m.q = c.q;
        m.dp = 0x8000;
        for (const Cell& cell : c.ram_in) m.iram[cell.address] = cell.value;
        for (std::size_t k = 0; k < c.memory_in.size(); ++k) m.memory.write(0x8000 + k, c.memory_in[k]);
        // From here on the row supplies the differences from the prepared state. Cells and memory
        // bytes it does not name are expected to keep their setup values, as (7F) does in the ADW
        // row, where 00 + 00 without a carry gives 00.
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        want.pc = 0x4001;
        want.p = c.p_after;
        want.q = c.q_after;
        want.dp = c.dp_after;
        want.c = c.c;
        want.z = c.z;
        for (const Cell& cell : c.ram_after) want.iram[cell.address] = cell.value;
        for (std::size_t k = 0; k < c.memory_after.size(); ++k) want.memory.write(0x8000 + k, c.memory_after[k]);
        EXPECT_TRUE(same_state(m, want));
    }
}

// Here the second target, 00, is also the count cell, so the wrap and the early reading of the
// count are tested together. Both pointers wrap at the end: 7F + 2 = 81 becomes 01 and 7E + 2 = 80
// becomes 00.
TEST(CpuBlock, RangesWrapAt80) {
    Machine m = with_code({0x08});  // MVW of 7E 7F onto 7F 00
    m.iram[IRAM_I] = 0x01;
    m.p = 0x7F;
    m.q = 0x7E;
    put_iram(m, 0x7E, {0x11, 0x22});
    EXPECT_EQ(execute(m), 7u);
    // (7F) <- (7E) = 11, then (00) <- (7F) = 11, the byte just written.
    EXPECT_EQ(m.iram[0x7F], 0x11);
    EXPECT_EQ(m.iram[0x00], 0x11);
    EXPECT_EQ(m.p, 0x01);
    EXPECT_EQ(m.q, 0x00);
}

// ---- Moves and exchanges with memory ------------------------------------------

TEST(CpuBlock, MvwdOfOneByteLeavesDp) {
    // DP is stepped between bytes and not after the last one. With a single byte there is no step,
    // so P goes on to 21 while DP keeps 8000.
    Machine m = with_code({0x18});
    m.p = 0x20;
    m.dp = 0x8000;
    put_memory(m, 0x8000, {0x5A, 0x5B});
    Machine want = m;
    EXPECT_EQ(execute(m), 5u);
    want.iram[0x20] = 0x5A;
    want.p = 0x21;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

// The step between the two bytes takes DP from FFFF to 0000, where it stays as the address of the
// last byte read. The cost is 5 + 4 * 1 = 9 cycles, since a byte from memory adds 4 where one from
// the RAM adds 2.
TEST(CpuBlock, MvwdAcrossFfff) {
    Machine m = with_code({0x18});
    m.iram[IRAM_I] = 0x01;
    m.p = 0x20;
    m.dp = 0xFFFF;
    m.memory.write(0xFFFF, 0xA1);
    m.memory.write(0x0000, 0xA2);
    EXPECT_EQ(execute(m), 9u);
    EXPECT_EQ(m.iram[0x20], 0xA1);
    EXPECT_EQ(m.iram[0x21], 0xA2);
    EXPECT_EQ(m.dp, 0x0000);
}

// A swap with memory costs 7 + 6 * count cycles: 13 for the two pairs of EXWD and 7 for the single
// pair of EXBD.
TEST(CpuBlock, ExwdAndExbdSwapWithMemory) {
    Machine m = with_code({0x19});  // EXWD, I = 1
    m.iram[IRAM_I] = 0x01;
    m.p = 0x10;
    m.dp = 0x8000;
    put_iram(m, 0x10, {0x01, 0x02});
    put_memory(m, 0x8000, {0x0A, 0x0B, 0x0C});
    Machine want = m;
    EXPECT_EQ(execute(m), 13u);
    put_iram(want, 0x10, {0x0A, 0x0B});
    put_memory(want, 0x8000, {0x01, 0x02});
    want.p = 0x12;
    want.dp = 0x8001;
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));

    m = with_code({0x1B});  // EXBD, J = 0, I = 3 unused
    m.iram[IRAM_I] = 0x03;
    m.p = 0x10;
    m.dp = 0x8000;
    m.iram[0x10] = 0x01;
    m.memory.write(0x8000, 0x0A);
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.iram[0x10], 0x0A);
    EXPECT_EQ(m.memory.read(0x8000), 0x01);
    EXPECT_EQ(m.iram[0x11], 0x00);
    EXPECT_EQ(m.dp, 0x8000);
    EXPECT_EQ(m.p, 0x11);
}

// J = 02 moves three bytes for 5 + 4 * 2 = 13 cycles. P ends one past the range at 43, whereas DP
// ends on the last byte at 9002.
TEST(CpuBlock, MvbdCountsWithJ) {
    Machine m = with_code({0x1A});
    m.iram[IRAM_J] = 0x02;
    m.p = 0x40;
    m.dp = 0x9000;
    put_memory(m, 0x9000, {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(execute(m), 13u);
    EXPECT_EQ(m.iram[0x40], 0x01);
    EXPECT_EQ(m.iram[0x42], 0x03);
    EXPECT_EQ(m.iram[0x43], 0x00);
    EXPECT_EQ(m.p, 0x43);
    EXPECT_EQ(m.dp, 0x9002);
}

// BA ends at the start address plus I. With I = 00 that is 9000 again, held with the low byte in A
// and the high byte in B.
TEST(CpuBlock, DataOfOneByteLeavesBa) {
    Machine m = with_code({0x35});
    m.p = 0x10;
    m.iram[IRAM_A] = 0x00;
    m.iram[IRAM_B] = 0x90;
    m.memory.write(0x9000, 0x3C);
    EXPECT_EQ(execute(m), 11u);
    EXPECT_EQ(m.iram[0x10], 0x3C);
    EXPECT_EQ(m.iram[IRAM_A], 0x00);
    EXPECT_EQ(m.iram[IRAM_B], 0x90);
    EXPECT_EQ(m.p, 0x11);
}

TEST(CpuBlock, DataOverItsOwnAddressWritesBaLast) {
    // The copy lands in A and B; BA is then set to start + I over it.
    Machine m = with_code({0x35});
    // The bytes 11 and 22 pass through A and B but must not survive there: 8000 + 1 = 8001 leaves
    // 01 in A and 80 in B. Setting BA before the copy would leave 11 and 22.
    m.iram[IRAM_I] = 0x01;
    m.p = 0x02;
    m.iram[IRAM_A] = 0x00;
    m.iram[IRAM_B] = 0x80;
    put_memory(m, 0x8000, {0x11, 0x22});
    EXPECT_EQ(execute(m), 15u);
    EXPECT_EQ(m.iram[IRAM_A], 0x01);
    EXPECT_EQ(m.iram[IRAM_B], 0x80);
    EXPECT_EQ(m.p, 0x04);
}

// Both instructions carry their 16-bit memory address over FFFF to 0000, and the address left
// behind, BA or DP, is 0000 as well. For DATA this needs the carry out of A to reach B, since FF
// FF becomes 00 00.
TEST(CpuBlock, DataAndExwdAcrossFfff) {
    Machine m = with_code({0x35});  // DATA, I = 1, BA = FFFF
    m.iram[IRAM_I] = 0x01;
    m.p = 0x10;
    m.iram[IRAM_A] = 0xFF;
    m.iram[IRAM_B] = 0xFF;
    m.memory.write(0xFFFF, 0xA1);
    m.memory.write(0x0000, 0xA2);
    EXPECT_EQ(execute(m), 15u);
    EXPECT_EQ(m.iram[0x10], 0xA1);
    EXPECT_EQ(m.iram[0x11], 0xA2);
    EXPECT_EQ(m.iram[IRAM_A], 0x00);
    EXPECT_EQ(m.iram[IRAM_B], 0x00);

    m = with_code({0x19});  // EXWD, I = 1, DP = FFFF
    m.iram[IRAM_I] = 0x01;
    m.p = 0x10;
    m.dp = 0xFFFF;
    put_iram(m, 0x10, {0x01, 0x02});
    m.memory.write(0xFFFF, 0xA1);
    m.memory.write(0x0000, 0xA2);
    EXPECT_EQ(execute(m), 13u);
    EXPECT_EQ(m.iram[0x10], 0xA1);
    EXPECT_EQ(m.iram[0x11], 0xA2);
    EXPECT_EQ(m.memory.read(0xFFFF), 0x01);
    EXPECT_EQ(m.memory.read(0x0000), 0x02);
    EXPECT_EQ(m.dp, 0x0000);
}

// ---- Fills ------------------------------------------------------------------

TEST(CpuBlock, FillsOfOneByteAndAcrossTheWrap) {
    Machine m = with_code({0x1E});  // FILM, I = 0
    m.p = 0x30;
    m.iram[IRAM_A] = 0x66;
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.iram[0x30], 0x66);
    EXPECT_EQ(m.iram[0x31], 0x00);
    EXPECT_EQ(m.p, 0x31);

    m = with_code({0x1E});  // FILM, I = 3 from 7E
    m.iram[IRAM_I] = 0x03;
    m.p = 0x7E;
    m.iram[IRAM_A] = 0x66;
    EXPECT_EQ(execute(m), 8u);
    EXPECT_EQ(m.iram[0x7E], 0x66);
    EXPECT_EQ(m.iram[0x7F], 0x66);
    EXPECT_EQ(m.iram[0x00], 0x66);  // I itself, the count already taken
    EXPECT_EQ(m.iram[0x01], 0x66);
    // Cell 02 cannot show a fill that ran on, because it is A and holds 66 anyway. P and the cycle
    // count pin the length, and this cell adds a check beyond A.
    EXPECT_EQ(m.iram[0x03], 0x00);
    EXPECT_EQ(m.p, 0x02);

    // The fill of memory follows the same rule for DP as the moves: one byte is written without
    // any step, so DP stays at 8000.
    m = with_code({0x1F});  // FILD, I = 0
    m.dp = 0x8000;
    m.iram[IRAM_A] = 0x66;
    EXPECT_EQ(execute(m), 4u);
    EXPECT_EQ(m.memory.read(0x8000), 0x66);
    EXPECT_EQ(m.memory.read(0x8001), 0x00);
    EXPECT_EQ(m.dp, 0x8000);
}

// ---- Decimal arithmetic --------------------------------------------------------

struct BcdCase {
    // One decimal calculation. For ADN and SBN the second operand is a, applied at the least
    // significant byte, and y stays empty; for ADW and SBW it is y. The initializer_list members
    // do not own their elements, so the rows must be used while the table they were built in is
    // alive.
    const char* name;
    std::uint8_t opcode, i, a;
    std::initializer_list<std::uint8_t> x;  // the number at P-I ... P, most significant first
    std::initializer_list<std::uint8_t> y;  // the number at Q-I ... Q (ADW, SBW)
    std::initializer_list<std::uint8_t> result;
    bool c, z;
};

TEST(CpuBcd, CarryAndBorrowChains) {
    // The rows with digits above 9 fix the result for operands that are not decimal. FF + FF is
    // 1FE in binary, and correcting both digits by 6 gives 264, which leaves 64 and a carry. Z
    // speaks for the whole number and not for its last byte: 5050 + 4950 ends in two zero bytes,
    // yet Z is clear because the top byte is 01.
    const BcdCase cases[] = {
        {"ADN one byte", 0x0C, 0, 0x38, {0x45}, {}, {0x83}, false, false},
        {"ADN low digit carries", 0x0C, 0, 0x05, {0x19}, {}, {0x24}, false, false},
        {"ADN 99+01", 0x0C, 0, 0x01, {0x99}, {}, {0x00}, true, true},
        {"SBN borrow through", 0x0D, 1, 0x01, {0x10, 0x00}, {}, {0x09, 0x99}, false, false},
        {"SBN below zero", 0x0D, 1, 0x01, {0x00, 0x00}, {}, {0x99, 0x99}, true, false},
        {"SBN to zero", 0x0D, 0, 0x25, {0x25}, {}, {0x00}, false, true},
        {"ADW carry chain", 0x0E, 2, 0x00, {0x00, 0x50, 0x50}, {0x00, 0x49, 0x50}, {0x01, 0x00, 0x00}, false, false},
        {"ADW overflow", 0x0E, 0, 0x00, {0x50}, {0x50}, {0x00}, true, true},
        {"ADW FF+FF", 0x0E, 0, 0x00, {0xFF}, {0xFF}, {0x64}, true, false},
        {"ADW 0A+00", 0x0E, 0, 0x00, {0x0A}, {0x00}, {0x10}, false, false},
        {"ADW A0+00", 0x0E, 0, 0x00, {0xA0}, {0x00}, {0x00}, true, true},
        {"SBW 00-0F with borrow in", 0x0F, 1, 0x00, {0x00, 0x00}, {0x0F, 0x01}, {0x8A, 0x99}, true, false},
        {"SBW 9999-9999", 0x0F, 1, 0x00, {0x99, 0x99}, {0x99, 0x99}, {0x00, 0x00}, false, true},
    };
    for (const BcdCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = with_code({c.opcode});
        m.iram[IRAM_I] = c.i;
        m.iram[IRAM_A] = c.a;
        m.p = 0x12;
        m.q = 0x22;
        m.c = true;  // the incoming C is not an input
        // Z starts as the opposite of the expected value, so an instruction that leaves it alone
        // fails the row.
        m.z = !c.z;
        put_iram(m, static_cast<std::uint8_t>(0x12 - c.i), c.x);
        if (c.y.size() != 0) put_iram(m, static_cast<std::uint8_t>(0x22 - c.i), c.y);
        Machine want = m;
        EXPECT_EQ(execute(m), 7u + 3 * c.i);
        put_iram(want, static_cast<std::uint8_t>(0x12 - c.i), c.result);
        // P ends one below the number and Q two below. With I = 1 the numbers start at 11 and 21,
        // so P ends at 10 and Q at 1F. ADN and SBN take no second number from the RAM and must
        // leave Q at 22.
        want.p = static_cast<std::uint8_t>(0x12 - c.i - 1);
        if (c.y.size() != 0) want.q = static_cast<std::uint8_t>(0x22 - c.i - 2);
        want.c = c.c;
        want.z = c.z;
        want.pc = 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
}

TEST(CpuBcd, AdwAndSbwStepQPastZero) {
    // I = 0, Q = 00: the one byte at 00 is the operand, then Q goes down by 2.
    for (std::uint8_t opcode : {0x0E, 0x0F}) {
        SCOPED_TRACE(hex(opcode));
        // I, Q and the operand share cell 00, so adding or subtracting 00 leaves the 45 unchanged
        // for both opcodes. That lets one set of checks serve ADW and SBW, and Q goes from 00 down
        // by 2 to 7E.
        Machine m = with_code({opcode});
        m.p = 0x10;
        m.q = 0x00;
        m.iram[0x10] = 0x45;  // I, at 00, is 00 and the operand
        EXPECT_EQ(execute(m), 7u);
        EXPECT_EQ(m.iram[0x10], 0x45);
        EXPECT_EQ(m.p, 0x0F);
        EXPECT_EQ(m.q, 0x7E);
        EXPECT_FALSE(m.c);
        EXPECT_FALSE(m.z);
    }
}

TEST(CpuBcd, NumberWrapsBelowZeroAndMayHoldItsOwnCount) {
    // ADN with P = 00, I = 1: the number is (7F)(00); its low byte is I itself.
    Machine m = with_code({0x0C});
    // The first step turns the count cell into 01 + 01 = 02, yet the number keeps its two bytes:
    // 7E stays 00 and the cost is 7 + 3 * 1 = 10. P goes from 00 down by 2 to 7E.
    m.iram[IRAM_I] = 0x01;
    m.iram[IRAM_A] = 0x01;
    m.iram[0x7F] = 0x98;
    m.p = 0x00;
    EXPECT_EQ(execute(m), 10u);
    EXPECT_EQ(m.iram[0x00], 0x02);
    EXPECT_EQ(m.iram[0x7F], 0x98);
    EXPECT_EQ(m.iram[0x7E], 0x00);
    EXPECT_EQ(m.p, 0x7E);
    EXPECT_FALSE(m.c);
    EXPECT_FALSE(m.z);
}

TEST(CpuBcd, AdwOfANumberWithItselfReadsEachByteBeforeWritingIt) {
    // The low bytes give 50 + 50 = 00 with a carry, the high bytes 12 + 12 + 1 = 25. P ends at 0F,
    // and Q, although it started on the same cell, one lower at 0E.
    Machine m = with_code({0x0E});  // 1250 + 1250 with P = Q = 11
    m.iram[IRAM_I] = 0x01;
    m.p = 0x11;
    m.q = 0x11;
    put_iram(m, 0x10, {0x12, 0x50});
    EXPECT_EQ(execute(m), 10u);
    EXPECT_EQ(m.iram[0x10], 0x25);
    EXPECT_EQ(m.iram[0x11], 0x00);
    EXPECT_EQ(m.p, 0x0F);
    EXPECT_EQ(m.q, 0x0E);
    EXPECT_FALSE(m.c);
    EXPECT_FALSE(m.z);
}

// ---- Digit shifts ----------------------------------------------------------

TEST(CpuShift, OneByteShifts) {
    // A right shift brings 0 into the high digit of the first byte and drops the low digit of the
    // last. With I = 00 these are the same byte, so 12 becomes 01 and the 2 does not reach 31.
    Machine m = with_code({0x1C});  // SRW, I = 0
    m.p = 0x30;
    m.iram[0x30] = 0x12;
    m.iram[0x31] = 0x34;
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.iram[0x30], 0x01);
    EXPECT_EQ(m.iram[0x31], 0x34);
    EXPECT_EQ(m.p, 0x31);

    // The left shift works downwards in the RAM: 12 becomes 20, the 1 is dropped without entering
    // 2F, and P ends below the range instead of above it.
    m = with_code({0x1D});  // SLW, I = 0
    m.p = 0x30;
    m.iram[0x30] = 0x12;
    m.iram[0x2F] = 0x34;
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.iram[0x30], 0x20);
    EXPECT_EQ(m.iram[0x2F], 0x34);
    EXPECT_EQ(m.p, 0x2F);
}

TEST(CpuShift, ShiftsWrapAt80AndKeepFlags) {
    // SRW from 7F over 00 (I = 01): the low digit of (7F) moves into I's high digit.
    Machine m = with_code({0x1C});
    m.iram[IRAM_I] = 0x01;
    m.iram[0x7F] = 0xAB;
    m.p = 0x7F;
    // Both flags start set, so that an instruction clearing either of them would be noticed.
    m.c = true;
    m.z = true;
    EXPECT_EQ(execute(m), 6u);
    EXPECT_EQ(m.iram[0x7F], 0x0A);
    EXPECT_EQ(m.iram[0x00], 0xB0);
    EXPECT_EQ(m.p, 0x01);
    EXPECT_TRUE(m.c);
    EXPECT_TRUE(m.z);

    // SLW from 00 down over 7F (I = 01): I's high digit moves into (7F).
    m = with_code({0x1D});
    m.iram[IRAM_I] = 0x01;
    m.iram[0x7F] = 0xCD;
    m.p = 0x00;
    EXPECT_EQ(execute(m), 6u);
    EXPECT_EQ(m.iram[0x00], 0x10);
    EXPECT_EQ(m.iram[0x7F], 0xD0);
    EXPECT_EQ(m.p, 0x7E);
}

}  // namespace
