// A run on a memory map: the CPU's writes outside memory change nothing,
// unmapped space reads 00, and control leaving memory stops the run.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/machine.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::cpu::Access;
using kestrive::cpu::Machine;
using kestrive::cpu::MemoryMap;
using kestrive::cpu::RunLimits;
using kestrive::cpu::RunResult;
using kestrive::cpu::StopReason;
using namespace kestrive::testing;

// Memory at 4000-4FFF and 1000-10FF, ROM at 8000-8FFF, nothing elsewhere:
// the internal ROM area is what the map says it is.
MemoryMap test_map() {
    MemoryMap map;
    map.set(0x0000, 0xFFFF, Access::UNMAPPED);
    map.set(0x4000, 0x4FFF, Access::MEMORY);
    map.set(0x1000, 0x10FF, Access::MEMORY);
    map.set(0x8000, 0x8FFF, Access::ROM);
    return map;
}

Machine at_origin(const std::vector<std::uint8_t>& code) {
    Machine m;
    for (std::size_t i = 0; i < code.size(); ++i) m.memory.write(static_cast<std::uint16_t>(ORIGIN + i), code[i]);
    m.pc = ORIGIN;
    m.r = 0x5A;
    return m;
}

TEST(CpuMemoryMap, StoresReachMemoryOnlyWhereTheMapHasMemory) {
    // Each storing instruction writes 7B (A, the RAM at P, ORID's operand)
    // at DP, then HALT. At the ROM address the loaded AA stays, at the
    // unmapped one the 00 that nothing placed, in memory the 7B arrives
    // (ORID's result, AA or 7B, there).
    struct Store {
        const char* name;
        std::vector<std::uint8_t> code;
        bool index_y;  // IYS and DYS store at Y stepped, not at DP
    };
    const Store stores[] = {
        {"STD", {0x52}, false},        {"MVDM", {0x53}, false}, {"ORID", {0xD5, 0x7B}, false},
        {"EXWD", {0x19}, false},       {"EXBD", {0x1B}, false}, {"FILD", {0x1F}, false},
        {"IYS", {0x26}, true},         {"DYS", {0x27}, true},
    };
    struct Target {
        std::uint16_t address;
        std::uint8_t before;
        std::uint8_t after;
    };
    const Target targets[] = {{0x8010, 0xAA, 0xAA}, {0x9010, 0x00, 0x00}, {0x4800, 0xAA, 0x7B}};
    const MemoryMap map = test_map();
    for (const bool recorded : {false, true}) {
        for (const Store& store : stores) {
            for (const Target& target : targets) {
                SCOPED_TRACE(std::string(store.name) + " at " + hex(target.address, 4) +
                             (recorded ? " with loaded flags" : ""));
                std::vector<std::uint8_t> code = store.code;
                code.push_back(0x7B);
                Machine m = at_origin(code);
                map.place(m.memory, target.address, target.before);
                m.dp = target.address;
                const std::uint16_t y = store.name[0] == 'I' ? target.address - 1 : target.address + 1;
                if (store.index_y) {
                    m.iram[kestrive::cpu::IRAM_YL] = static_cast<std::uint8_t>(y);
                    m.iram[kestrive::cpu::IRAM_YH] = static_cast<std::uint8_t>(y >> 8);
                }
                m.p = 0x10;
                put_iram(m, 0x10, {0x7B});
                m.iram[kestrive::cpu::IRAM_A] = 0x7B;
                RunLimits limits;
                limits.map = &map;
                if (recorded) {
                    limits.loaded.assign(kestrive::cpu::MEMORY_SIZE, false);
                    for (std::size_t i = 0; i < code.size(); ++i) limits.loaded[ORIGIN + i] = true;
                }
                const RunResult r = run(m, limits);
                EXPECT_EQ(static_cast<int>(r.reason), static_cast<int>(StopReason::HALTED));
                // ORID ors 7B into what memory held.
                const bool ors = store.code[0] == 0xD5 && target.after != target.before;
                EXPECT_EQ(m.memory.read(target.address), ors ? (target.before | 0x7B) : target.after);
            }
        }
    }
}

TEST(CpuMemoryMap, LoadingFillsRomAndMemoryButNotUnmappedSpace) {
    const MemoryMap map = test_map();
    Machine m;
    EXPECT_TRUE(map.place(m.memory, 0x8000, 0x11));
    EXPECT_TRUE(map.place(m.memory, 0x4000, 0x22));
    EXPECT_FALSE(map.place(m.memory, 0x9000, 0x33));
    EXPECT_EQ(m.memory.read(0x8000), 0x11);
    EXPECT_EQ(m.memory.read(0x4000), 0x22);
    EXPECT_EQ(m.memory.read(0x9000), 0x00);

    // LIDP 8000; LDD; EXAB; LIDP 9000; LDD; HALT: the ROM gives what was
    // loaded there, unmapped space 00.
    Machine run_it = at_origin({0x10, 0x80, 0x00, 0x57, 0xDA, 0x10, 0x90, 0x00, 0x57, 0x7B});
    map.place(run_it.memory, 0x8000, 0x5E);
    run_it.iram[kestrive::cpu::IRAM_A] = 0xFF;
    RunLimits limits;
    limits.map = &map;
    EXPECT_EQ(static_cast<int>(run(run_it, limits).reason), static_cast<int>(StopReason::HALTED));
    EXPECT_EQ(run_it.iram[kestrive::cpu::IRAM_B], 0x5E);
    EXPECT_EQ(run_it.iram[kestrive::cpu::IRAM_A], 0x00);
}

TEST(CpuMemoryMap, ControlOutsideMemoryStopsWithRom) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::uint64_t steps;
        std::uint16_t pc;
    };
    const Case cases[] = {
        {"JP into ROM", {0x79, 0x80, 0x00}, 1, 0x8000},
        {"CALL into unmapped space", {0x78, 0x90, 0x00}, 1, 0x9000},
        {"JP into the internal ROM area", {0x79, 0x00, 0x10}, 1, 0x0010},
        // 1000-10FF is memory in this map, though in the internal ROM area:
        // the HALT there runs.
        {"JP to memory inside 0000-1FFF", {0x79, 0x10, 0x00}, 2, 0x1001},
    };
    const MemoryMap map = test_map();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = at_origin(c.code);
        m.memory.write(0x1000, 0x7B);
        m.memory.write(0x8000, 0x7B);  // a HALT in ROM never runs
        RunLimits limits;
        limits.map = &map;
        const RunResult r = run(m, limits);
        EXPECT_EQ(static_cast<int>(r.reason),
                  static_cast<int>(c.pc == 0x1001 ? StopReason::HALTED : StopReason::ROM));
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(m.pc, c.pc);
    }

    // Running off the end of memory: NOP at 4FFF, then 5000 is unmapped.
    Machine m = at_origin({});
    m.memory.write(0x4FFF, 0x4D);
    m.pc = 0x4FFF;
    RunLimits limits;
    limits.map = &map;
    const RunResult r = run(m, limits);
    EXPECT_EQ(static_cast<int>(r.reason), static_cast<int>(StopReason::ROM));
    EXPECT_EQ(r.steps, 1u);
    EXPECT_EQ(m.pc, 0x5000);
}

TEST(CpuMemoryMap, UnloadedMemoryStillStopsAndIgnoredWritesHoldNothing) {
    // LIDP 8000; STD (into ROM, ignored); JP 4800, which holds no byte.
    const MemoryMap map = test_map();
    Machine m = at_origin({0x10, 0x80, 0x00, 0x52, 0x79, 0x48, 0x00});
    RunLimits limits;
    limits.map = &map;
    limits.loaded.assign(kestrive::cpu::MEMORY_SIZE, false);
    for (std::size_t i = 0; i < 7; ++i) limits.loaded[ORIGIN + i] = true;
    std::vector<bool> written(kestrive::cpu::MEMORY_SIZE, false);
    limits.written = &written;
    const RunResult r = run(m, limits);
    EXPECT_EQ(static_cast<int>(r.reason), static_cast<int>(StopReason::UNLOADED));
    EXPECT_EQ(m.pc, 0x4800);
    EXPECT_FALSE(written[0x8000]);
}

}  // namespace
