// A whole run: each stop reason, the order in which they are tested, the
// limits, stubs, the ROM area and the trace.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "cpu/machine.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::cpu::Machine;
using kestrive::cpu::RunLimits;
using kestrive::cpu::RunResult;
using kestrive::cpu::StopReason;
using namespace kestrive::testing;

// A machine as a program finds it when called: the return address 0000
// pushed, R at 5A.
Machine called(std::initializer_list<std::uint8_t> code, std::uint16_t origin = ORIGIN) {
    Machine m = with_code(code, origin);
    m.r = 0x5A;
    return m;
}

void expect_run(const RunResult& got, StopReason reason, std::uint64_t steps, std::uint64_t cycles) {
    EXPECT_EQ(static_cast<int>(got.reason), static_cast<int>(reason));
    EXPECT_EQ(got.steps, steps);
    EXPECT_EQ(got.cycles, cycles);
}

TEST(CpuRun, RtnAtTheEntryStackLevelReturns) {
    Machine m = called({0x37});
    Machine want = m;
    expect_run(run(m, RunLimits{}), StopReason::RETURNED, 1, 4);
    // The return address 0000 lies in the ROM area: the return is tested first.
    want.pc = 0x0000;
    want.r = 0x5C;
    EXPECT_TRUE(same_state(m, want));
}

TEST(CpuRun, NestedReturnDoesNotEndTheRun) {
    // 4000 CALL 4010; 4003 RTN; 4010 RTN
    Machine m = called({0x78, 0x40, 0x10, 0x37});
    m.memory.write(0x4010, 0x37);
    expect_run(run(m, RunLimits{}), StopReason::RETURNED, 3, 8 + 4 + 4);
    EXPECT_EQ(m.pc, 0x0000);
}

TEST(CpuRun, HaltEndsAfterItWithNoCycles) {
    Machine m = called({0x4D, 0x7B});
    expect_run(run(m, RunLimits{}), StopReason::HALTED, 2, 2);
    EXPECT_EQ(m.pc, 0x4002);
}

TEST(CpuRun, StepLimit) {
    Machine m = called({0x2D, 0x01});  // JRM to itself
    RunLimits limits;
    limits.max_steps = 5;
    expect_run(run(m, limits), StopReason::STEPS, 5, 35);
    EXPECT_EQ(m.pc, 0x4000);
}

TEST(CpuRun, CycleLimitStopsAtTheFirstBoundaryAtOrPastIt) {
    struct Case {
        std::uint64_t limit, steps;
    };
    // JRM to itself spends 7 cycles a step.
    const Case cases[] = {{1, 1}, {7, 1}, {8, 2}, {20, 3}, {21, 3}, {22, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        Machine m = called({0x2D, 0x01});
        RunLimits limits;
        limits.max_cycles = c.limit;
        expect_run(run(m, limits), StopReason::CYCLES, c.steps, 7 * c.steps);
    }
}

TEST(CpuRun, DefaultCycleLimitEndsAnEndlessLoop) {
    Machine m = called({0x2D, 0x01});
    // 7 * 14285714 = 99999998 is short of 100000000 by 2: one step more.
    expect_run(run(m, RunLimits{}), StopReason::CYCLES, 14285715, 100000005);
}

TEST(CpuRun, ZeroLimitsStopBeforeTheFirstInstruction) {
    for (int which = 0; which < 2; ++which) {
        Machine m = called({0x02, 0x55});
        Machine want = m;
        RunLimits limits;
        if (which == 0) limits.max_steps = 0;
        else limits.max_cycles = 0;
        expect_run(run(m, limits), which == 0 ? StopReason::STEPS : StopReason::CYCLES, 0, 0);
        EXPECT_TRUE(same_state(m, want));
    }
}

TEST(CpuRun, ReturnAndHaltWinOverALimitReachedByTheSameInstruction) {
    RunLimits limits;
    limits.max_steps = 1;
    limits.max_cycles = 1;
    Machine m = called({0x37});
    expect_run(run(m, limits), StopReason::RETURNED, 1, 4);
    m = called({0x7B});
    expect_run(run(m, limits), StopReason::HALTED, 1, 0);
    // The step limit is tested before the cycle limit.
    m = called({0x4D});
    expect_run(run(m, limits), StopReason::STEPS, 1, 2);
}

TEST(CpuRun, RomAreaStopsWhereControlEntersIt) {
    Machine m = called({0x79, 0x10, 0x00});  // JP 1000
    Machine want = m;
    expect_run(run(m, RunLimits{}), StopReason::ROM, 1, 6);
    want.pc = 0x1000;
    EXPECT_TRUE(same_state(m, want));

    // An entry in the area stops at once; 2000 is outside it.
    m = called({0x7B}, 0x1FFF);
    expect_run(run(m, RunLimits{}), StopReason::ROM, 0, 0);
    EXPECT_EQ(m.pc, 0x1FFF);
    m = called({0x7B}, 0x2000);
    expect_run(run(m, RunLimits{}), StopReason::HALTED, 1, 0);
}

TEST(CpuRun, RomAreaIsPlainMemoryForDataAndWhenFlat) {
    // At 2000: LIDP 0010; LDD; HALT. The data read from 0010 does not stop.
    Machine m = called({0x10, 0x00, 0x10, 0x57, 0x7B}, 0x2000);
    m.memory.write(0x0010, 0x66);
    expect_run(run(m, RunLimits{}), StopReason::HALTED, 3, 8 + 3);
    EXPECT_EQ(m.iram[kestrive::cpu::IRAM_A], 0x66);

    m = called({0x79, 0x10, 0x00});  // JP 1000, and HALT there
    m.memory.write(0x1000, 0x7B);
    RunLimits flat;
    flat.flat = true;
    expect_run(run(m, flat), StopReason::HALTED, 2, 6);
    EXPECT_EQ(m.pc, 0x1001);
}

TEST(CpuRun, IllegalAndUnmodelledStopAtTheOpcodeWithNothingChanged) {
    Machine m = called({0x4D, 0x16});
    Machine want = m;
    expect_run(run(m, RunLimits{}), StopReason::ILLEGAL, 1, 2);
    want.pc = 0x4001;
    EXPECT_TRUE(same_state(m, want));

    m = called({0x72, 0x05});  // LIIH 05
    want = m;
    expect_run(run(m, RunLimits{}), StopReason::UNMODELLED, 0, 0);
    EXPECT_TRUE(same_state(m, want));
}

TEST(CpuRun, ChecksBeforeAndAfterAnInstructionComeInTheirOrder) {
    struct Case {
        const char* name;
        std::uint16_t origin;
        std::initializer_list<std::uint8_t> code;
        std::uint8_t r;  // 5A is the return level
        bool flat;
        std::uint64_t max_steps, max_cycles;
        StopReason reason;
        std::uint64_t steps, cycles;
        std::uint16_t pc;
    };
    const std::uint64_t no_limit = 100'000'000;
    const Case cases[] = {
        // Before an instruction the ROM area is tested ahead of the opcode.
        {"illegal byte in ROM", 0x1000, {0x16}, 0x5A, false, UINT64_MAX, no_limit, StopReason::ROM, 0, 0, 0x1000},
        {"illegal byte, flat", 0x1000, {0x16}, 0x5A, true, UINT64_MAX, no_limit, StopReason::ILLEGAL, 0, 0, 0x1000},
        {"LIIH in ROM", 0x1FFF, {0x72, 0x00}, 0x5A, false, UINT64_MAX, no_limit, StopReason::ROM, 0, 0, 0x1FFF},
        {"LIIH, flat", 0x1FFF, {0x72, 0x00}, 0x5A, true, UINT64_MAX, no_limit, StopReason::UNMODELLED, 0, 0,
         0x1FFF},
        // An RTN below the return level that lands on 0000 is an ordinary
        // return; the next instruction then starts in ROM.
        {"deeper RTN into ROM", 0x4000, {0x37}, 0x58, false, UINT64_MAX, no_limit, StopReason::ROM, 1, 4, 0x0000},
        {"deeper RTN, flat", 0x4000, {0x37}, 0x58, true, 2, no_limit, StopReason::STEPS, 2, 4 + 4, 0x0002},
        // A limit reached by an instruction ends the run before the next
        // instruction is looked at.
        {"cycle limit before an illegal byte", 0x4000, {0x4D, 0x16}, 0x5A, false, UINT64_MAX, 2,
         StopReason::CYCLES, 1, 2, 0x4001},
        {"step limit before LIIH", 0x4000, {0x4D, 0x72}, 0x5A, false, 1, no_limit, StopReason::STEPS, 1, 2, 0x4001},
        {"step limit before ROM", 0x4000, {0x79, 0x10, 0x00}, 0x5A, false, 1, no_limit, StopReason::STEPS, 1, 6,
         0x1000},
        // A limit of 0 is tested before anything is fetched, also where the
        // entry itself would stop.
        {"no steps at an entry in ROM", 0x1000, {0x4D}, 0x5A, false, 0, no_limit, StopReason::STEPS, 0, 0, 0x1000},
        {"no cycles at an illegal byte", 0x4000, {0x16}, 0x5A, false, UINT64_MAX, 0, StopReason::CYCLES, 0, 0,
         0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = with_code(c.code, c.origin);
        m.r = c.r;  // (58 59) and (5A 5B) hold 0000
        RunLimits limits;
        limits.flat = c.flat;
        limits.max_steps = c.max_steps;
        limits.max_cycles = c.max_cycles;
        expect_run(run(m, limits), c.reason, c.steps, c.cycles);
        EXPECT_EQ(m.pc, c.pc);
    }
}

TEST(CpuRun, StubReturnsAtOnceAsOneStepOfFourCycles) {
    // 4000 CAL 1234; 4002 HALT, with a stub at 1234 (in the ROM area).
    // The stub flags end at 1234: addresses past them have no stub.
    Machine m = called({0xF2, 0x34, 0x7B});
    RunLimits limits;
    limits.stubs.assign(0x1235, false);
    limits.stubs[0x1234] = true;
    expect_run(run(m, limits), StopReason::HALTED, 3, 7 + 4 + 0);
    EXPECT_EQ(m.pc, 0x4003);
    EXPECT_EQ(m.r, 0x5A);
}

TEST(CpuRun, StubAtTheEntryStackLevelReturns) {
    Machine m = called({0x16}, 0x3000);  // the stub runs instead of the illegal byte
    RunLimits limits;
    limits.stubs.assign(kestrive::cpu::MEMORY_SIZE, false);
    limits.stubs[0x3000] = true;
    expect_run(run(m, limits), StopReason::RETURNED, 1, 4);
    EXPECT_EQ(m.pc, 0x0000);
    EXPECT_EQ(m.r, 0x5C);
}

// Limits under which only count bytes from address hold a byte.
RunLimits loaded_only(std::uint16_t address, std::size_t count) {
    RunLimits limits;
    limits.loaded.assign(kestrive::cpu::MEMORY_SIZE, false);
    for (std::size_t i = 0; i < count; ++i) limits.loaded[static_cast<std::uint16_t>(address + i)] = true;
    return limits;
}

TEST(CpuRun, UnloadedAddressStopsBeforeTheInstructionThere) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;  // at 4000, all of it loaded
        std::uint16_t other;             // a byte placed there without loading it (0: none)
        std::uint8_t other_byte;
        bool flat;
        std::uint16_t stub;  // 0: none
        StopReason reason;
        std::uint64_t steps;
        std::uint16_t pc;
    };
    const Case cases[] = {
        {"past the last byte", {0x02, 0x01}, 0, 0, false, 0, StopReason::UNLOADED, 1, 0x4002},
        // LIA whose operand byte was never loaded: operands are not tested.
        {"only where an instruction starts", {0x02}, 0, 0, false, 0, StopReason::UNLOADED, 1, 0x4002},
        {"at the entry", {}, 0, 0, false, 0, StopReason::UNLOADED, 0, 0x4000},
        // JP 1000: the ROM area is tested first.
        {"in the ROM area", {0x79, 0x10, 0x00}, 0, 0, false, 0, StopReason::ROM, 1, 0x1000},
        // Three NOPW, then an illegal byte that was not loaded.
        {"ahead of an illegal opcode", {0x4D, 0x4D, 0x4D}, 0x4003, 0x16, false, 0, StopReason::UNLOADED, 3, 0x4003},
        // JP 3000, a HALT there that was not loaded.
        {"flat tests nothing", {0x79, 0x30, 0x00}, 0x3000, 0x7B, true, 0, StopReason::HALTED, 2, 0x3001},
        // CALL 3000; HALT, with a stub at 3000.
        {"a stub returns first", {0x78, 0x30, 0x00, 0x7B}, 0, 0, false, 0x3000, StopReason::HALTED, 3, 0x4004},
        // LIA 7B; LIDP 5000; STD; JP 5000: the HALT the program stored runs.
        {"a byte the program wrote", {0x02, 0x7B, 0x10, 0x50, 0x00, 0x52, 0x79, 0x50, 0x00}, 0, 0, false, 0,
         StopReason::HALTED, 5, 0x5001},
        // The same storing 00: LII runs there (its operand byte untested),
        // and the next address was never written.
        {"a 00 the program wrote", {0x10, 0x50, 0x00, 0x52, 0x79, 0x50, 0x00}, 0, 0, false, 0,
         StopReason::UNLOADED, 4, 0x5002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (std::size_t i = 0; i < c.code.size(); ++i)
            m.memory.write(static_cast<std::uint16_t>(ORIGIN + i), c.code[i]);
        if (c.other != 0) m.memory.write(c.other, c.other_byte);
        m.pc = ORIGIN;
        m.r = 0x5A;
        RunLimits limits = loaded_only(ORIGIN, c.code.size());
        limits.flat = c.flat;
        if (c.stub != 0) {
            limits.stubs.assign(kestrive::cpu::MEMORY_SIZE, false);
            limits.stubs[c.stub] = true;
        }
        const Machine before = m;
        const RunResult r = run(m, limits);
        EXPECT_EQ(static_cast<int>(r.reason), static_cast<int>(c.reason));
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(m.pc, c.pc);
        if (c.steps == 0) {
            EXPECT_TRUE(same_state(m, before));
        }
    }
}

TEST(CpuRun, EveryStoringInstructionMakesItsAddressHeld) {
    // The instruction stores 7B at 5000 (DP 5000, A 7B, (10) 7B, P 10, I and
    // J 0), then JP 5000 runs the HALT there. ANID can only store 00 there:
    // the LII 00 runs, and 5002 was never written.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::uint16_t y;
        StopReason reason;
        std::uint64_t steps;
        std::uint16_t pc;
    };
    const Case cases[] = {
        {"STD", {0x52}, 0, StopReason::HALTED, 3, 0x5001},
        {"MVDM", {0x53}, 0, StopReason::HALTED, 3, 0x5001},
        {"IYS", {0x26}, 0x4FFF, StopReason::HALTED, 3, 0x5001},
        {"DYS", {0x27}, 0x5001, StopReason::HALTED, 3, 0x5001},
        {"ORID", {0xD5, 0x7B}, 0, StopReason::HALTED, 3, 0x5001},
        {"ANID", {0xD4, 0xFF}, 0, StopReason::UNLOADED, 3, 0x5002},
        {"EXWD", {0x19}, 0, StopReason::HALTED, 3, 0x5001},
        {"EXBD", {0x1B}, 0, StopReason::HALTED, 3, 0x5001},
        {"FILD", {0x1F}, 0, StopReason::HALTED, 3, 0x5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> code = c.code;
        code.insert(code.end(), {0x79, 0x50, 0x00});
        Machine m;
        for (std::size_t i = 0; i < code.size(); ++i)
            m.memory.write(static_cast<std::uint16_t>(ORIGIN + i), code[i]);
        m.pc = ORIGIN;
        m.dp = 0x5000;
        m.p = 0x10;
        put_iram(m, 0x10, {0x7B});
        m.iram[kestrive::cpu::IRAM_A] = 0x7B;
        m.iram[kestrive::cpu::IRAM_YL] = static_cast<std::uint8_t>(c.y);
        m.iram[kestrive::cpu::IRAM_YH] = static_cast<std::uint8_t>(c.y >> 8);
        const RunResult r = run(m, loaded_only(ORIGIN, code.size()));
        EXPECT_EQ(static_cast<int>(r.reason), static_cast<int>(c.reason));
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(m.pc, c.pc);
    }
}

TEST(CpuRun, BreakStopsBeforeTheInstructionInItsPlaceAmongTheChecks) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;  // at 4000, all of it loaded
        std::uint16_t at;                // the break
        std::uint16_t stub;              // 0: none
        std::uint64_t max_steps;
        StopReason reason;
        std::uint64_t steps, cycles;
        std::uint16_t pc;
    };
    const Case cases[] = {
        // NOPW; NOPW; HALT
        {"before the instruction", {0x4D, 0x4D, 0x7B}, 0x4001, 0, UINT64_MAX, StopReason::BREAK, 1, 2, 0x4001},
        {"at the entry", {0x4D, 0x7B}, 0x4000, 0, UINT64_MAX, StopReason::BREAK, 0, 0, 0x4000},
        // CALL 3000; HALT, a stub and a break at 3000: the stub returns.
        {"behind a stub", {0x78, 0x30, 0x00, 0x7B}, 0x3000, 0x3000, UINT64_MAX, StopReason::HALTED, 3, 12, 0x4004},
        // JP 1000
        {"ahead of the ROM area", {0x79, 0x10, 0x00}, 0x1000, 0, UINT64_MAX, StopReason::BREAK, 1, 6, 0x1000},
        // LIA 01, and 4002 never loaded
        {"ahead of an unloaded address", {0x02, 0x01}, 0x4002, 0, UINT64_MAX, StopReason::BREAK, 1, 4, 0x4002},
        {"ahead of an illegal opcode", {0x4D, 0x16}, 0x4001, 0, UINT64_MAX, StopReason::BREAK, 1, 2, 0x4001},
        {"behind a limit reached", {0x4D, 0x4D}, 0x4001, 0, 1, StopReason::STEPS, 1, 2, 0x4001},
        {"never reached", {0x4D, 0x7B}, 0x4005, 0, UINT64_MAX, StopReason::HALTED, 2, 2, 0x4002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (std::size_t i = 0; i < c.code.size(); ++i)
            m.memory.write(static_cast<std::uint16_t>(ORIGIN + i), c.code[i]);
        m.pc = ORIGIN;
        m.r = 0x5A;
        RunLimits limits = loaded_only(ORIGIN, c.code.size());
        limits.max_steps = c.max_steps;
        limits.breaks.assign(kestrive::cpu::MEMORY_SIZE, false);
        limits.breaks[c.at] = true;
        if (c.stub != 0) {
            limits.stubs.assign(kestrive::cpu::MEMORY_SIZE, false);
            limits.stubs[c.stub] = true;
        }
        expect_run(run(m, limits), c.reason, c.steps, c.cycles);
        EXPECT_EQ(m.pc, c.pc);
    }
}

// The stub's results are set after its return, with the stub's address,
// and the tests after it see them: a PC it sets is where the run goes on.
TEST(CpuRun, StubReturnSetsResultsAfterTheReturn) {
    // 4000 CAL 1234; 4002 HALT; 4003 INCA; 4004 HALT.
    struct Results : kestrive::cpu::StubReturn {
        std::vector<std::uint16_t> addresses;
        std::uint16_t pc_seen = 0;
        void returned(Machine& m, std::uint16_t address) override {
            addresses.push_back(address);
            pc_seen = m.pc;
            m.iram[kestrive::cpu::IRAM_A] = 0x41;
            m.pc = 0x4003;
        }
    } results;
    Machine m = called({0xF2, 0x34, 0x7B, 0x42, 0x7B});
    RunLimits limits;
    limits.stubs.assign(kestrive::cpu::MEMORY_SIZE, false);
    limits.stubs[0x1234] = true;
    limits.stub_return = &results;
    expect_run(run(m, limits), StopReason::HALTED, 4, 7 + 4 + 4 + 0);
    EXPECT_EQ(results.addresses, std::vector<std::uint16_t>{0x1234});
    EXPECT_EQ(results.pc_seen, 0x4002);  // the return had popped its address
    EXPECT_EQ(m.iram[kestrive::cpu::IRAM_A], 0x42);  // INCA ran on the stub's 41
    EXPECT_EQ(m.pc, 0x4005);
}

class Recorder : public kestrive::cpu::TraceSink {
public:
    struct Entry {
        std::uint16_t pc0, pc_after;
        std::uint32_t cycles;
    };
    std::vector<Entry> entries;
    void executed(const Machine& m, std::uint16_t pc0, std::uint32_t cycles) override {
        entries.push_back({pc0, m.pc, cycles});
    }
};

TEST(CpuRun, TraceSeesEveryExecutedInstructionAfterItRan) {
    // 4000 NOPW; 4001 CAL 1234 (stubbed); 4003 HALT
    Machine m = called({0x4D, 0xF2, 0x34, 0x7B});
    RunLimits limits;
    limits.stubs.assign(kestrive::cpu::MEMORY_SIZE, false);
    limits.stubs[0x1234] = true;
    Recorder recorder;
    expect_run(run(m, limits, &recorder), StopReason::HALTED, 4, 13);
    ASSERT_EQ(recorder.entries.size(), 4u);
    const Recorder::Entry want[] = {{0x4000, 0x4001, 2}, {0x4001, 0x1234, 7}, {0x1234, 0x4003, 4}, {0x4003, 0x4004, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.entries[i].pc0, want[i].pc0);
        EXPECT_EQ(recorder.entries[i].pc_after, want[i].pc_after);
        EXPECT_EQ(recorder.entries[i].cycles, want[i].cycles);
    }
}

TEST(CpuRun, ReturnLevelFollowsTheLimits) {
    // With R set to 10 before the push, the run returns at R = 0E.
    Machine m = with_code({0x78, 0x40, 0x10, 0x37});  // CALL 4010; RTN
    m.memory.write(0x4010, 0x37);
    m.r = 0x0E;
    RunLimits limits;
    limits.return_r = 0x0E;
    expect_run(run(m, limits), StopReason::RETURNED, 3, 16);
}

// The memory is always the whole 64 KB address space; what the caller did
// not write reads as zero.
TEST(CpuRun, MemoryIsSixtyFourKilobytesOfZerosBeyondWhatWasWritten) {
    static_assert(decltype(Machine{}.memory.bytes())::extent == 0x10000);
    Machine m;
    for (std::uint16_t address = 0; address < 16; ++address) m.memory.write(address, 0x7B);
    m.pc = 0x4000;  // past the end of what the caller wrote
    RunLimits limits;
    limits.max_steps = 1;
    expect_run(run(m, limits), StopReason::STEPS, 1, 4);  // LII 00 from the zero-filled rest
    EXPECT_EQ(m.pc, 0x4002);
}

// Random images and states: every run ends for a reason the final state
// shows, the pointers keep 7 bits, the trace adds up to the totals, and
// stepping the same instructions one by one gives the same state.
TEST(CpuRun, RandomImagesEndConsistently) {
    const std::set<int> illegal = {0x16, 0x17, 0x2E, 0x33, 0x36, 0x3C, 0x3D, 0x3E, 0x3F, 0x5C, 0x5E, 0x68, 0x6A,
                                   0x6C, 0x6D, 0x6E, 0x73, 0x76, 0x77, 0xCD, 0xCF, 0xD3, 0xD7, 0xD9, 0xDC, 0xDE};
    std::mt19937 random(12345);
    std::set<int> reasons;
    std::uint64_t total_steps = 0;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Machine m;
        for (auto& b : m.memory.bytes()) b = static_cast<std::uint8_t>(random());
        for (auto& b : m.iram) b = static_cast<std::uint8_t>(random());
        // A few illegal bytes removed, so that runs get longer.
        for (auto& b : m.memory.bytes()) {
            if (illegal.count(b) != 0 && (random() & 3) != 0) b = 0x4D;
        }
        m.p = static_cast<std::uint8_t>(random() & 0x7F);
        m.q = static_cast<std::uint8_t>(random() & 0x7F);
        m.r = static_cast<std::uint8_t>(random() & 0x7F);
        m.dp = static_cast<std::uint16_t>(random());
        m.pc = static_cast<std::uint16_t>(0x2000 + random() % 0xE000);
        m.c = (random() & 1) != 0;
        m.z = (random() & 1) != 0;
        m.d = static_cast<std::uint8_t>(random());
        m.xin = (random() & 1) != 0;
        RunLimits limits;
        limits.max_steps = 3000;
        limits.flat = (trial & 1) != 0;
        limits.return_r = static_cast<std::uint8_t>(random() & 0x7F);
        const Machine start = m;
        Recorder recorder;
        const RunResult r = run(m, limits, &recorder);
        reasons.insert(static_cast<int>(r.reason));
        total_steps += r.steps;

        EXPECT_LE(m.p | m.q | m.r, 0x7F);
        ASSERT_EQ(recorder.entries.size(), r.steps);
        std::uint64_t cycles = 0;
        for (const Recorder::Entry& e : recorder.entries) cycles += e.cycles;
        EXPECT_EQ(cycles, r.cycles);
        switch (r.reason) {
        case StopReason::STEPS: EXPECT_EQ(r.steps, 3000u); break;
        case StopReason::ILLEGAL: EXPECT_EQ(illegal.count(m.memory.read(m.pc)), 1u); break;
        case StopReason::UNMODELLED: EXPECT_EQ(m.memory.read(m.pc), 0x72); break;
        case StopReason::ROM: EXPECT_LT(m.pc, 0x2000); EXPECT_FALSE(limits.flat); break;
        case StopReason::HALTED: EXPECT_EQ(recorder.entries.back().cycles, 0u); break;
        case StopReason::RETURNED:
            EXPECT_EQ(recorder.entries.back().cycles, 4u);
            EXPECT_EQ(m.r, (limits.return_r + 2) & 0x7F);
            break;
        case StopReason::CYCLES: ADD_FAILURE() << "cycle limit reached in 3000 steps"; break;
        case StopReason::UNLOADED: ADD_FAILURE() << "unloaded stop without a set of loaded addresses"; break;
        case StopReason::BREAK: ADD_FAILURE() << "break stop without breaks"; break;
        }

        Machine again = start;
        for (const Recorder::Entry& e : recorder.entries) {
            ASSERT_EQ(again.pc, e.pc0);
            EXPECT_EQ(kestrive::cpu::step(again).cycles, e.cycles);
        }
        EXPECT_TRUE(same_state(again, m));
    }
    // The trials reach most of the ways a run ends, not just the first byte.
    EXPECT_GE(reasons.size(), 4u);
    EXPECT_GT(total_steps, 200u * 20);
}

}  // namespace
