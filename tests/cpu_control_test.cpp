// Jumps, calls and the stack, table dispatch, LOOP and LEAVE, the Xin
// waits, input and output, and the instructions that only spend time.
#include <gtest/gtest.h>

#include "cpu/machine.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::cpu::IRAM_A;
using kestrive::cpu::IRAM_I;
using kestrive::cpu::Machine;
using kestrive::cpu::StepStatus;
using namespace kestrive::testing;

// ---- Jumps -----------------------------------------------------------------

TEST(CpuJump, ConditionalRelativeJumpsBothWays) {
    struct Case {
        std::uint8_t opcode;
        bool forward, on_z, on_set;  // the flag tested and the value that jumps
    };
    // The eight opcodes cover both directions, both flags and both flag values, so a mix-up
    // between any two of them fails some combination of the loops below.
    const Case cases[] = {
        {0x28, true, true, false},  {0x29, false, true, false},  // JRNZP JRNZM
        {0x2A, true, false, false}, {0x2B, false, false, false}, // JRNCP JRNCM
        {0x38, true, true, true},   {0x39, false, true, true},   // JRZP JRZM
        {0x3A, true, false, true},  {0x3B, false, false, true},  // JRCP JRCM
    };
    for (const Case& c : cases) {
        for (int flag = 0; flag < 2; ++flag) {
            // The flag that is not tested takes both values too, which shows that it has no
            // influence on the jump.
            for (int other = 0; other < 2; ++other) {
                SCOPED_TRACE(hex(c.opcode) + " flag " + std::to_string(flag) + " other " + std::to_string(other));
                Machine m = with_code({c.opcode, 0x20});
                (c.on_z ? m.z : m.c) = flag != 0;
                (c.on_z ? m.c : m.z) = other != 0;
                Machine want = m;
                const bool taken = (flag != 0) == c.on_set;
                EXPECT_EQ(execute(m), taken ? 7u : 4u);
                // The distance counts from the operand's own address, 4001, and not from the next
                // instruction: 4001 + 20 = 4021 forwards and 4001 - 20 = 3FE1 backwards. A jump
                // not taken goes on at 4002.
                want.pc = !taken ? 0x4002 : c.forward ? 0x4021 : 0x3FE1;
                EXPECT_TRUE(same_state(m, want));
            }
        }
    }
}

TEST(CpuJump, AbsoluteJumpsCostTheSameBothWays) {
    struct Case {
        std::uint8_t opcode;
        bool c, z, taken;
    };
    // Each conditional opcode has one row that jumps and one that does not, with flags chosen so
    // that testing the wrong flag or the wrong value would fail a row.
    const Case cases[] = {
        {0x79, false, false, true}, {0x79, true, true, true},                              // JP
        {0x7C, false, false, true}, {0x7C, false, true, false},                            // JPNZ
        {0x7D, false, true, true},  {0x7D, true, false, false},                            // JPNC
        {0x7E, false, true, true},  {0x7E, true, false, false},                            // JPZ
        {0x7F, true, false, true},  {0x7F, false, true, false},                            // JPC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " C=" + std::to_string(c.c) + " Z=" + std::to_string(c.z));
        Machine m = with_code({c.opcode, 0x12, 0x34});
        m.c = c.c;
        m.z = c.z;
        // The cost is 6 cycles whether or not the jump is taken, unlike the relative jumps with
        // their 7 and 4. The operand is stored high byte first, so 12 34 leads to 1234.
        EXPECT_EQ(execute(m), 6u);
        EXPECT_EQ(m.pc, c.taken ? 0x1234 : 0x4003);
    }
}

TEST(CpuJump, AddressesWrapAtFfff) {
    // The sum is kept to 16 bits: FFF1 + FF = 100F0 becomes 00F0. The backward case below borrows
    // in the same way, from 0011 down to FFF1.
    Machine m = with_code({0x2C, 0xFF}, 0xFFF0);  // JRP: FFF1 + FF
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.pc, 0x00F0);
    m = with_code({0x2D, 0x20}, 0x0010);  // JRM: 0011 - 20
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.pc, 0xFFF1);
    // The operand of an instruction at FFFF is fetched from 0000.
    m = with_code({0x02}, 0xFFFF);
    // The operand is written by hand because the code given to with_code ends with the opcode at
    // FFFF. After the fetch PC has wrapped as well and stands at 0001.
    m.memory.write(0x0000, 0x77);
    EXPECT_EQ(execute(m), 4u);
    EXPECT_EQ(m.iram[IRAM_A], 0x77);
    EXPECT_EQ(m.pc, 0x0001);
    m = with_code({0x79, 0x45}, 0xFFFE);  // JP 4567 with its low byte at 0000
    m.memory.write(0x0000, 0x67);
    EXPECT_EQ(execute(m), 6u);
    EXPECT_EQ(m.pc, 0x4567);
}

TEST(CpuJump, OperandsReturnAddressesAndTablesWrapPastFfff) {
    struct Case {
        const char* name;
        std::uint16_t origin;
        // The list does not own its bytes; they live as long as the table, so a row must not
        // outlive it.
        std::initializer_list<std::uint8_t> code;  // from origin on, through 0000
        std::uint8_t a;
        std::uint32_t cycles;
        std::uint16_t pc;
        // The value 0 doubles as the mark for a row without a push, which works because no pushed
        // return address here has a low byte of 00.
        std::uint8_t low_pushed;  // 0 when nothing is pushed; (5A) otherwise, (5B) being 00
    };
    const Case cases[] = {
        {"READ at FFFF", 0xFFFF, {0x56, 0x7F}, 0x7F, 3, 0x0001, 0},
        {"CALL at FFFE", 0xFFFE, {0x78, 0x12, 0x34}, 0x00, 8, 0x1234, 0x01},
        {"CAL at FFFF", 0xFFFF, {0xE1, 0x23}, 0x00, 7, 0x0123, 0x01},
        // PTC 01, 1234 at FFFD: its return address 1234 is pushed, PC wraps to 0001.
        {"PTC at FFFD", 0xFFFD, {0x7A, 0x01, 0x12, 0x34}, 0x00, 9, 0x0001, 0x34},
        // CASE at FFFE, one entry (55 -> 1234) at FFFF, the default 5678 at 0002.
        {"CASE at FFFE, match", 0xFFFE, {0x69, 0x55, 0x12, 0x34, 0x56, 0x78}, 0x55, 12, 0x1234, 0},
        {"CASE at FFFE, default", 0xFFFE, {0x69, 0x55, 0x12, 0x34, 0x56, 0x78}, 0x54, 12, 0x5678, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = with_code(c.code, c.origin);
        // Two bytes pushed from R = 5C fill 5B with the high and 5A with the low half. CALL at
        // FFFE is three bytes long, so its return address FFFE + 3 wraps to 0001.
        m.r = 0x5C;
        // The CASE rows need a count of one entry and run without a PTC before them. With a count
        // of 00 they would go straight to the default.
        m.d = 0x01;
        m.iram[IRAM_A] = c.a;
        EXPECT_EQ(execute(m), c.cycles);
        EXPECT_EQ(m.pc, c.pc);
        EXPECT_EQ(m.iram[IRAM_A], c.a);
        if (c.low_pushed != 0) {
            EXPECT_EQ(m.r, 0x5A);
            EXPECT_EQ(m.iram[0x5A], c.low_pushed);
            // The high half is 12 for the address 1234 that PTC pushes and 00 for the return
            // address 0001 of the two calls.
            EXPECT_EQ(m.iram[0x5B], c.low_pushed == 0x34 ? 0x12 : 0x00);
        } else {
            EXPECT_EQ(m.r, 0x5C);
        }
    }
}

TEST(CpuJump, CalReachesTheWholeLowArea) {
    // The low five bits of the opcode are the top of a 13-bit address, with the operand byte below
    // them: FF FF gives 1FFF and E0 00 gives 0000, the two ends of the range.
    Machine m = with_code({0xFF, 0xFF});
    m.r = 0x5C;
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.pc, 0x1FFF);
    m = with_code({0xE0, 0x00});
    m.r = 0x5C;
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.pc, 0x0000);
}

// ---- The stack ------------------------------------------------------------

TEST(CpuStack, CallAndRtnWrapTheStackPointer) {
    Machine m = with_code({0x78, 0x41, 0x00});  // CALL 4100 with R = 01
    // The call target holds a RTN, so the second execute takes the return address back from the
    // two cells on either side of the wrap.
    m.memory.write(0x4100, 0x37);
    m.r = 0x01;
    EXPECT_EQ(execute(m), 8u);
    EXPECT_EQ(m.iram[0x00], 0x40);  // high byte
    EXPECT_EQ(m.iram[0x7F], 0x03);  // low byte
    // Two steps down from 01 pass 00 and end at 7F. RTN takes the same two steps up, which brings
    // R back to 01.
    EXPECT_EQ(m.r, 0x7F);
    EXPECT_EQ(execute(m), 4u);
    EXPECT_EQ(m.pc, 0x4003);
    EXPECT_EQ(m.r, 0x01);
}

TEST(CpuStack, PushAndPopWrap) {
    Machine m = with_code({0x34, 0x23, 0x5B});  // PUSH; CLRA; POP
    m.iram[IRAM_A] = 0x99;
    m.r = 0x00;
    EXPECT_EQ(execute(m), 3u);
    EXPECT_EQ(m.r, 0x7F);
    EXPECT_EQ(m.iram[0x7F], 0x99);
    // CLRA empties A between PUSH and POP, so the 99 found afterwards can only have come from the
    // stack cell 7F.
    EXPECT_EQ(execute(m, 2), 2u + 2);
    EXPECT_EQ(m.iram[IRAM_A], 0x99);
    EXPECT_EQ(m.r, 0x00);
}

TEST(CpuStack, TsidCopiesEvenWhenTheTestIsZeroAndWrapsBelowR) {
    // F0 and 0F share no bit, so Z is set, and the whole F0 is still copied, not the masked value.
    // It goes to the cell below R, 00 - 1 = 7F, while R itself and the set C stay as they were.
    Machine m = with_code({0xD6, 0x0F});
    m.r = 0x00;
    m.dp = 0x8000;
    m.memory.write(0x8000, 0xF0);
    m.c = true;
    Machine want = m;
    EXPECT_EQ(execute(m), 6u);
    want.iram[0x7F] = 0xF0;
    want.z = true;
    want.pc = 0x4002;
    EXPECT_TRUE(same_state(m, want));
}

// ---- PTC and CASE -----------------------------------------------------------

// CASE with two entries 10 -> 5000, 10 -> 6000 (a repeated value) and the
// default 7000, after PTC 2, 4800.
Machine two_entry_dispatch(std::uint8_t a) {
    // PTC fills 4000 to 4003 and CASE stands at 4004, with its entries at 4005 and 4008 and the
    // default address at 400B. The tests run both instructions, because the count CASE uses comes
    // from PTC.
    Machine m = with_code({0x7A, 0x02, 0x48, 0x00, 0x69, 0x10, 0x50, 0x00, 0x10, 0x60, 0x00, 0x70, 0x00});
    m.r = 0x5C;
    m.iram[IRAM_A] = a;
    return m;
}

TEST(CpuCase, FirstMatchingEntryWins) {
    Machine m = two_entry_dispatch(0x10);
    // The sum is 9 for PTC, 5 for CASE and 7 for the one entry compared. The second entry also
    // matches but must not be reached, or the jump would go to 6000.
    EXPECT_EQ(execute(m, 2), 9u + 5 + 7);
    EXPECT_EQ(m.pc, 0x5000);
    EXPECT_TRUE(m.z);
    EXPECT_EQ(m.d, 0x02);  // CASE leaves the count
    EXPECT_EQ(m.r, 0x5A);
}

TEST(CpuCase, NoMatchClearsZ) {
    Machine m = two_entry_dispatch(0x11);
    // Z starts set so that its clearing is visible. Both entries are compared without success,
    // which costs 2 * 7 = 14 cycles on top of the 5.
    m.z = true;
    EXPECT_EQ(execute(m, 2), 9u + 5 + 14);
    EXPECT_EQ(m.pc, 0x7000);
    EXPECT_FALSE(m.z);
}

TEST(CpuCase, CountZeroGoesToTheDefaultAndLeavesZ) {
    // With no entries there is no comparison, so neither the 7 cycles of an entry nor a new Z
    // value arises. Running with both values of Z tells keeping it apart from setting or clearing
    // it.
    for (bool z : {false, true}) {
        SCOPED_TRACE(z);
        // PTC 0, 4800; CASE; default 5500
        Machine m = with_code({0x7A, 0x00, 0x48, 0x00, 0x69, 0x55, 0x00});
        m.r = 0x5C;
        m.z = z;
        EXPECT_EQ(execute(m, 2), 9u + 5);
        EXPECT_EQ(m.pc, 0x5500);
        EXPECT_EQ(m.z, z);
    }
    // Without any PTC the count is the power-on 0.
    Machine m = with_code({0x69, 0x12, 0x34});
    // No return address is pushed in this run; CASE takes the two bytes behind its opcode as the
    // default address.
    EXPECT_EQ(execute(m), 5u);
    EXPECT_EQ(m.pc, 0x1234);
}

TEST(CpuCase, CountSurvivesOtherInstructions) {
    // PTC 1, 4800; LIA 10; CASE: 10 -> 5000, default 7000.
    Machine m = with_code({0x7A, 0x01, 0x48, 0x00, 0x02, 0x10, 0x69, 0x10, 0x50, 0x00, 0x70, 0x00});
    // The LIA between PTC and CASE costs 4 cycles and supplies the value to match. The jump to
    // 5000 shows that the count of one entry was kept, since a lost count would lead to 7000.
    m.r = 0x5C;
    EXPECT_EQ(execute(m, 3), 9u + 4 + 12);
    EXPECT_EQ(m.pc, 0x5000);
}

// ---- LOOP and LEAVE -----------------------------------------------------------

TEST(CpuLoop, CountOfZeroRunsTheBodyOnce) {
    // LIA 0; PUSH; 4003: INCB; LOOP 4003
    Machine m = with_code({0x02, 0x00, 0x34, 0xC2, 0x2F, 0x02});
    // PUSH stores the 00 at 59. LOOP lowers it to FF, and that borrow sets C and ends the loop, so
    // B is counted up once. The finished counter is dropped, which brings R back to 5A, though its
    // FF stays in the cell.
    m.r = 0x5A;
    EXPECT_EQ(execute(m, 4), 4u + 3 + 4 + 7);
    EXPECT_EQ(m.pc, 0x4006);
    EXPECT_EQ(m.iram[0x03], 0x01);
    EXPECT_EQ(m.r, 0x5A);
    EXPECT_EQ(m.iram[0x59], 0xFF);
    EXPECT_TRUE(m.c);
    EXPECT_FALSE(m.z);
}

TEST(CpuLoop, LeaveEndsTheLoopAtItsNextLoop) {
    // counter 05 on the stack; 4000: LEAVE; 4001: LOOP 4000
    Machine m = with_code({0xD8, 0x2F, 0x02});
    // LEAVE does not jump: it puts 00 over the counter and goes on to the next instruction. The
    // LOOP there then finds a counter that runs below zero, ends, and moves R from 59 to 5A.
    m.r = 0x59;
    m.iram[0x59] = 0x05;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[0x59], 0x00);
    EXPECT_EQ(m.r, 0x59);
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.pc, 0x4003);
    EXPECT_EQ(m.r, 0x5A);
}

TEST(CpuLoop, CounterAtTheTopCellWrapsR) {
    // The counter cell holds 00, so this LOOP ends at once and drops it. R then steps up from 7F,
    // where 80 wraps to 00.
    Machine m = with_code({0x2F, 0x01});
    m.r = 0x7F;
    EXPECT_EQ(execute(m), 7u);
    EXPECT_EQ(m.r, 0x00);
    EXPECT_EQ(m.iram[0x7F], 0xFF);
    EXPECT_EQ(m.pc, 0x4002);
}

// ---- CUP and CDN --------------------------------------------------------------

TEST(CpuXin, OneProbeWhenIIsZero) {
    struct Case {
        std::uint8_t opcode;
        bool xin, z;
    };
    // CUP ends with Z clear when it finds Xin at 1, CDN when it finds it at 0. Z set means that
    // the count ran out first.
    const Case cases[] = {{0x4F, true, false}, {0x4F, false, true}, {0x6F, false, false}, {0x6F, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode) + " Xin=" + std::to_string(c.xin));
        Machine m = with_code({c.opcode});
        m.p = 0x7F;
        m.xin = c.xin;
        m.z = !c.z;
        // One probe costs 1 + 4 = 5 cycles whether it succeeds or not, and P takes its step in
        // both cases, here over the wrap from 7F to 00.
        EXPECT_EQ(execute(m), 5u);
        EXPECT_EQ(m.p, 0x00);
        EXPECT_EQ(m.z, c.z);
        EXPECT_EQ(m.iram[IRAM_I], 0x00);
    }
}

TEST(CpuXin, TimeoutStepsPPastTheWrap) {
    Machine m = with_code({0x4F});  // CUP, Xin = 0, I = FF: 256 probes
    m.iram[IRAM_I] = 0xFF;
    m.p = 0x7F;
    EXPECT_EQ(execute(m), 1u + 4 * 256);
    EXPECT_EQ(m.p, 0x7F);  // 256 steps are two full turns
    EXPECT_TRUE(m.z);
    EXPECT_EQ(m.iram[IRAM_I], 0xFF);
}

// ---- Input and output ------------------------------------------------------------

TEST(CpuIo, InputsSetZFromTheValueAndIgnoreTheLatches) {
    Machine m = with_code({0x4C, 0xCC, 0x4C});  // INA; INB; INA
    m.in_a = 0x00;
    m.in_b = 0x80;
    // The latch cells hold values that differ from the port inputs, so an input instruction
    // reading a latch would bring 11 or 22 into A.
    m.iram[0x5C] = 0x11;
    m.iram[0x5D] = 0x22;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x00);
    EXPECT_TRUE(m.z);
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x80);
    EXPECT_FALSE(m.z);
    // The input changes between two INA instructions, and the second one must deliver the new
    // value.
    m.in_a = 0x3C;
    EXPECT_EQ(execute(m), 2u);
    EXPECT_EQ(m.iram[IRAM_A], 0x3C);
}

TEST(CpuIo, OutputsCopyTheirLatchAndSetQ) {
    struct Case {
        std::uint8_t opcode, latch;
        // A pointer to member lets one loop check four different output fields, each row naming
        // the field its opcode should write.
        std::uint8_t Machine::*port;
        std::uint32_t cycles;
    };
    const Case cases[] = {{0x5D, 0x5C, &Machine::out_ia, 3},
                          {0xDD, 0x5D, &Machine::out_ib, 2},
                          {0x5F, 0x5E, &Machine::out_f0, 3},
                          {0xDF, 0x5F, &Machine::out_c, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.opcode));
        Machine m = with_code({c.opcode});
        // Four distinct values make a copy from the wrong latch visible, and comparing the whole
        // machine shows a write to the wrong port.
        put_iram(m, 0x5C, {0xA1, 0xA2, 0xA3, 0xA4});
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        want.*c.port = m.iram[c.latch];
        want.q = c.latch;
        want.pc = 0x4001;
        EXPECT_TRUE(same_state(m, want));
    }
}

TEST(CpuIo, TestUsesTheTestByteNotXin) {
    // The mask 80 picks the one bit that is clear in 7F, so Z must be set. Xin is held at 1 to
    // show that it does not feed into that bit.
    Machine m = with_code({0x6B, 0x80});
    m.xin = true;
    m.test_byte = 0x7F;
    EXPECT_EQ(execute(m), 4u);
    EXPECT_TRUE(m.z);
}

// ---- Time only, and HALT --------------------------------------------------------

TEST(CpuTime, WaitAndNops) {
    struct Case {
        std::initializer_list<std::uint8_t> code;
        std::uint32_t cycles;
        std::uint16_t pc;
    };
    // WAIT costs 6 cycles plus its operand, so 00 gives 6 and FF gives 261. The two one-byte
    // instructions have fixed costs of 2 and 3.
    const Case cases[] = {{{0x4E, 0x00}, 6, 0x4002},
                          {{0x4E, 0xFF}, 6 + 255, 0x4002},
                          {{0x4E, 0x10}, 6 + 16, 0x4002},
                          {{0x4D}, 2, 0x4001},
                          {{0xCE}, 3, 0x4001}};
    for (const Case& c : cases) {
        Machine m = with_code(c.code);
        m.c = true;
        Machine want = m;
        EXPECT_EQ(execute(m), c.cycles);
        want.pc = c.pc;
        EXPECT_TRUE(same_state(m, want));
    }
}

TEST(CpuTime, HaltStepsPastItselfWithNoCycles) {
    Machine m = with_code({0x7B});
    m.z = true;
    Machine want = m;
    // The test calls step directly because it needs the status as well as the cycle count. HALT
    // leaves PC on the following instruction, 4001, so a further step would go on from there and
    // not halt on the same byte again.
    const kestrive::cpu::StepResult r = kestrive::cpu::step(m);
    EXPECT_EQ(r.status, StepStatus::HALTED);
    EXPECT_EQ(r.cycles, 0u);
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));
}

}  // namespace
