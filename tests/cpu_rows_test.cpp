// One instruction at a time from a busy state in which every cell, pointer
// and memory byte an instruction might touch holds a value of its own: the
// whole state afterwards must differ from the start in exactly the listed
// places, so a stray write, a flag touched by a row that leaves it, or a
// pointer stepped once too often shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/machine.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::cpu::Machine;
using namespace kestrive::testing;

// The start of every case. Internal cell k holds 40+k except I = 01 and
// J = 02, so A = 42, B = 43 (BA = 4342), X = 4544, Y = 4746, (30) = 70,
// (38) = 78, (5A) = 9A, (5B) = 9B. P = 30, Q = 38, R = 5A, DP = 8000, the
// PTC count 03. Memory holds C0 C1 C2 C3 at 8000, a byte of its own at
// X+1, X-1 and BA, BA+1.
Machine busy(const std::vector<std::uint8_t>& code, bool c, bool z) {
    Machine m;
    for (std::size_t k = 0; k < code.size(); ++k) m.memory.write(ORIGIN + k, code[k]);
    m.pc = ORIGIN;
    for (std::size_t k = 0; k < m.iram.size(); ++k) m.iram[k] = static_cast<std::uint8_t>(0x40 + k);
    m.iram[0x00] = 0x01;
    m.iram[0x01] = 0x02;
    m.p = 0x30;
    m.q = 0x38;
    m.r = 0x5A;
    m.dp = 0x8000;
    m.d = 0x03;
    m.c = c;
    m.z = z;
    put_memory(m, 0x8000, {0xC0, 0xC1, 0xC2, 0xC3});
    m.memory.write(0x4545, 0xE5);
    m.memory.write(0x4543, 0xE3);
    put_memory(m, 0x4342, {0xD2, 0xD3});
    m.in_a = 0x00;
    m.in_b = 0xB1;
    m.test_byte = 0x0C;
    m.xin = false;
    return m;
}

enum class F { RAM, MEM, P, Q, R, DP, C, Z, D };

struct Change {
    F field;
    unsigned address;  // RAM and MEM only
    unsigned value;
};

Change ram(unsigned address, unsigned value) { return {F::RAM, address, value}; }
Change mem(unsigned address, unsigned value) { return {F::MEM, address, value}; }
Change set(F field, unsigned value) { return {field, 0, value}; }

struct RowCase {
    const char* name;
    std::vector<std::uint8_t> code;
    bool c_in, z_in;
    std::uint32_t cycles;
    std::uint16_t pc;
    std::vector<Change> changes;
};

void apply(Machine& m, const Change& change) {
    switch (change.field) {
    case F::RAM: m.iram[change.address & 0x7F] = static_cast<std::uint8_t>(change.value); break;
    case F::MEM: m.memory.write(change.address & 0xFFFF, static_cast<std::uint8_t>(change.value)); break;
    case F::P: m.p = static_cast<std::uint8_t>(change.value); break;
    case F::Q: m.q = static_cast<std::uint8_t>(change.value); break;
    case F::R: m.r = static_cast<std::uint8_t>(change.value); break;
    case F::DP: m.dp = static_cast<std::uint16_t>(change.value); break;
    case F::C: m.c = change.value != 0; break;
    case F::Z: m.z = change.value != 0; break;
    case F::D: m.d = static_cast<std::uint8_t>(change.value); break;
    }
}

void check(const RowCase& c) {
    SCOPED_TRACE(c.name);
    Machine m = busy(c.code, c.c_in, c.z_in);
    Machine want = m;
    EXPECT_EQ(execute(m), c.cycles);
    want.pc = c.pc;
    for (const Change& change : c.changes) apply(want, change);
    EXPECT_TRUE(same_state(m, want));
}

TEST(CpuRow, LoadsAndPointerMoves) {
    const RowCase cases[] = {
        {"LII", {0x00, 0x07}, false, false, 4, 0x4002, {ram(0x00, 0x07)}},
        {"LIJ", {0x01, 0x07}, false, false, 4, 0x4002, {ram(0x01, 0x07)}},
        {"LIA", {0x02, 0x07}, false, false, 4, 0x4002, {ram(0x02, 0x07)}},
        {"LIB", {0x03, 0x07}, true, true, 4, 0x4002, {ram(0x03, 0x07)}},
        {"LIDP", {0x10, 0x12, 0x34}, false, false, 8, 0x4003, {set(F::DP, 0x1234)}},
        {"LIDL", {0x11, 0x56}, false, false, 5, 0x4002, {set(F::DP, 0x8056)}},
        {"LIP 85", {0x12, 0x85}, false, false, 4, 0x4002, {set(F::P, 0x05)}},
        {"LIQ FF", {0x13, 0xFF}, true, true, 4, 0x4002, {set(F::Q, 0x7F)}},
        {"LP 3F", {0xBF}, false, false, 2, 0x4001, {set(F::P, 0x3F)}},
        {"LDP", {0x20}, false, false, 2, 0x4001, {ram(0x02, 0x30)}},
        {"LDQ", {0x21}, false, false, 2, 0x4001, {ram(0x02, 0x38)}},
        {"LDR", {0x22}, true, true, 2, 0x4001, {ram(0x02, 0x5A)}},
        {"CLRA", {0x23}, false, false, 2, 0x4001, {ram(0x02, 0x00)}},
        {"STP", {0x30}, false, false, 2, 0x4001, {set(F::P, 0x42)}},
        {"STQ", {0x31}, false, false, 2, 0x4001, {set(F::Q, 0x42)}},
        {"STR", {0x32}, true, true, 2, 0x4001, {set(F::R, 0x42)}},
        {"INCP", {0x50}, false, false, 2, 0x4001, {set(F::P, 0x31)}},
        {"DECP", {0x51}, true, true, 2, 0x4001, {set(F::P, 0x2F)}},
        {"READM", {0x54, 0x99}, true, true, 3, 0x4002, {ram(0x30, 0x99)}},
    };
    for (const RowCase& c : cases) check(c);
}

TEST(CpuRow, IndexSteps) {
    const RowCase cases[] = {
        {"IX", {0x04}, false, false, 6, 0x4001, {ram(0x04, 0x45), set(F::DP, 0x4545), set(F::Q, 0x05)}},
        {"DX", {0x05}, true, true, 6, 0x4001, {ram(0x04, 0x43), set(F::DP, 0x4543), set(F::Q, 0x05)}},
        {"IY", {0x06}, false, false, 6, 0x4001, {ram(0x06, 0x47), set(F::DP, 0x4747), set(F::Q, 0x07)}},
        {"DY", {0x07}, false, false, 6, 0x4001, {ram(0x06, 0x45), set(F::DP, 0x4745), set(F::Q, 0x07)}},
        {"IXL", {0x24}, false, false, 7, 0x4001,
         {ram(0x04, 0x45), set(F::DP, 0x4545), set(F::Q, 0x05), ram(0x02, 0xE5)}},
        {"DXL", {0x25}, true, true, 7, 0x4001,
         {ram(0x04, 0x43), set(F::DP, 0x4543), set(F::Q, 0x05), ram(0x02, 0xE3)}},
        {"IYS", {0x26}, false, false, 7, 0x4001,
         {ram(0x06, 0x47), set(F::DP, 0x4747), set(F::Q, 0x07), mem(0x4747, 0x42)}},
        {"DYS", {0x27}, false, false, 7, 0x4001,
         {ram(0x06, 0x45), set(F::DP, 0x4745), set(F::Q, 0x07), mem(0x4745, 0x42)}},
    };
    for (const RowCase& c : cases) check(c);
}

TEST(CpuRow, BlockMovesFillsAndShifts) {
    // I = 01 (two bytes), J = 02 (three bytes).
    const RowCase cases[] = {
        {"MVW", {0x08}, false, false, 7, 0x4001,
         {ram(0x30, 0x78), ram(0x31, 0x79), set(F::P, 0x32), set(F::Q, 0x3A)}},
        {"EXW", {0x09}, true, true, 9, 0x4001,
         {ram(0x30, 0x78), ram(0x31, 0x79), ram(0x38, 0x70), ram(0x39, 0x71), set(F::P, 0x32), set(F::Q, 0x3A)}},
        {"MVB", {0x0A}, false, false, 9, 0x4001,
         {ram(0x30, 0x78), ram(0x31, 0x79), ram(0x32, 0x7A), set(F::P, 0x33), set(F::Q, 0x3B)}},
        {"EXB", {0x0B}, false, false, 12, 0x4001,
         {ram(0x30, 0x78), ram(0x31, 0x79), ram(0x32, 0x7A), ram(0x38, 0x70), ram(0x39, 0x71), ram(0x3A, 0x72),
          set(F::P, 0x33), set(F::Q, 0x3B)}},
        {"MVWD", {0x18}, false, false, 9, 0x4001,
         {ram(0x30, 0xC0), ram(0x31, 0xC1), set(F::P, 0x32), set(F::DP, 0x8001)}},
        {"EXWD", {0x19}, true, true, 13, 0x4001,
         {ram(0x30, 0xC0), ram(0x31, 0xC1), mem(0x8000, 0x70), mem(0x8001, 0x71), set(F::P, 0x32),
          set(F::DP, 0x8001)}},
        {"MVBD", {0x1A}, false, false, 13, 0x4001,
         {ram(0x30, 0xC0), ram(0x31, 0xC1), ram(0x32, 0xC2), set(F::P, 0x33), set(F::DP, 0x8002)}},
        {"EXBD", {0x1B}, false, false, 19, 0x4001,
         {ram(0x30, 0xC0), ram(0x31, 0xC1), ram(0x32, 0xC2), mem(0x8000, 0x70), mem(0x8001, 0x71),
          mem(0x8002, 0x72), set(F::P, 0x33), set(F::DP, 0x8002)}},
        // 70 71 with the most significant byte at 30: 07 07.
        {"SRW", {0x1C}, true, true, 6, 0x4001, {ram(0x30, 0x07), ram(0x31, 0x07), set(F::P, 0x32)}},
        // 6F 70 with the least significant byte at 30: F7 00.
        {"SLW", {0x1D}, false, false, 6, 0x4001, {ram(0x30, 0x00), ram(0x2F, 0xF7), set(F::P, 0x2E)}},
        {"FILM", {0x1E}, false, false, 6, 0x4001, {ram(0x30, 0x42), ram(0x31, 0x42), set(F::P, 0x32)}},
        {"FILD", {0x1F}, true, true, 7, 0x4001, {mem(0x8000, 0x42), mem(0x8001, 0x42), set(F::DP, 0x8001)}},
        // From BA = 4342: D2 D3 to 30 31, then BA = 4343.
        {"DATA", {0x35}, false, false, 15, 0x4001,
         {ram(0x30, 0xD2), ram(0x31, 0xD3), set(F::P, 0x32), ram(0x02, 0x43), ram(0x03, 0x43)}},
    };
    for (const RowCase& c : cases) check(c);
}

TEST(CpuRow, StackCallsAndDispatch) {
    const RowCase cases[] = {
        {"PUSH", {0x34}, false, false, 3, 0x4001, {set(F::R, 0x59), ram(0x59, 0x42)}},
        {"POP", {0x5B}, true, true, 2, 0x4001, {ram(0x02, 0x9A), set(F::R, 0x5B)}},
        {"RTN", {0x37}, false, false, 4, 0x9B9A, {set(F::R, 0x5C)}},
        {"CALL", {0x78, 0x12, 0x34}, false, false, 8, 0x1234, {ram(0x59, 0x40), ram(0x58, 0x03), set(F::R, 0x58)}},
        {"CAL", {0xF2, 0x34}, true, true, 7, 0x1234, {ram(0x59, 0x40), ram(0x58, 0x02), set(F::R, 0x58)}},
        {"PTC", {0x7A, 0x05, 0x12, 0x34}, false, false, 9, 0x4004,
         {set(F::D, 0x05), ram(0x59, 0x12), ram(0x58, 0x34), set(F::R, 0x58)}},
        {"JP", {0x79, 0x12, 0x34}, true, true, 6, 0x1234, {}},
        {"JPZ not taken", {0x7E, 0x12, 0x34}, true, false, 6, 0x4003, {}},
        // (5A) 9A -> 99: no borrow, so it jumps to 4001 - 01, clearing C and Z.
        {"LOOP looping", {0x2F, 0x01}, true, true, 10, 0x4000, {ram(0x5A, 0x99), set(F::C, 0), set(F::Z, 0)}},
        {"LEAVE", {0xD8}, true, true, 2, 0x4001, {ram(0x5A, 0x00)}},
        // [8000] = C0 AND 0F is 00; C0 goes below the stack top, R stays.
        {"TSID", {0xD6, 0x0F}, true, false, 6, 0x4002, {set(F::Z, 1), ram(0x59, 0xC0)}},
    };
    for (const RowCase& c : cases) check(c);
}

TEST(CpuRow, InputsRotatesAndTime) {
    const RowCase cases[] = {
        {"INA reads 00", {0x4C}, true, false, 2, 0x4001, {ram(0x02, 0x00), set(F::Z, 1)}},
        {"INB reads B1", {0xCC}, false, true, 2, 0x4001, {ram(0x02, 0xB1), set(F::Z, 0)}},
        {"TEST 04 with T = 0C", {0x6B, 0x04}, true, true, 4, 0x4002, {set(F::Z, 0)}},
        {"TEST 03 with T = 0C", {0x6B, 0x03}, false, false, 4, 0x4002, {set(F::Z, 1)}},
        // 42 rotated left with C = 1 in: 85, bit 7 was 0.
        {"SL", {0x5A}, true, true, 2, 0x4001, {ram(0x02, 0x85), set(F::C, 0)}},
        // 42 rotated right with C = 1 in: A1, bit 0 was 0.
        {"SR", {0xD2}, true, true, 2, 0x4001, {ram(0x02, 0xA1), set(F::C, 0)}},
        {"NOPW", {0x4D}, true, true, 2, 0x4001, {}},
        {"NOPT", {0xCE}, true, true, 3, 0x4001, {}},
        {"WAIT 10", {0x4E, 0x10}, true, true, 22, 0x4002, {}},
        // Xin = 0 and I = 01: CDN sees its level at the first probe, CUP
        // probes twice and times out.
        {"CDN", {0x6F}, true, true, 5, 0x4001, {set(F::P, 0x31), set(F::Z, 0)}},
        {"CUP", {0x4F}, true, false, 9, 0x4001, {set(F::P, 0x32), set(F::Z, 1)}},
    };
    for (const RowCase& c : cases) check(c);
}

}  // namespace
