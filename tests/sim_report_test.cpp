// The text kestrive-sim prints: stop line, state block, trace line, dump.
#include <gtest/gtest.h>

#include <array>

#include "sim/report.h"

namespace {

using namespace kestrive::sim;
using kestrive::cpu::Machine;
using kestrive::cpu::StopReason;

TEST(SimReport, StopLineNamesEveryReason) {
    const std::array<std::pair<StopReason, const char*>, 9> reasons = {{
        {StopReason::RETURNED, "returned"},
        {StopReason::HALTED, "halted"},
        {StopReason::STEPS, "steps"},
        {StopReason::CYCLES, "cycles"},
        {StopReason::ROM, "rom"},
        {StopReason::ILLEGAL, "illegal"},
        {StopReason::UNMODELLED, "unmodelled"},
        {StopReason::UNLOADED, "unloaded"},
        {StopReason::BREAK, "break"},
    }};
    std::string names;
    for (const auto& [reason, name] : reasons) {
        std::string out;
        append_stop_line(out, reason, 0x0ABC, 12, 18446744073709551615u);
        EXPECT_EQ(out, std::string("stop=") + name + " pc=0ABC steps=12 cycles=18446744073709551615\n");
        // --expect stop= reads the same names back.
        const std::optional<StopReason> found = find_stop_reason(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(*found, reason);
        names += names.empty() ? "" : ", ";
        names += name;
    }
    EXPECT_EQ(stop_reason_names(), names);
    EXPECT_FALSE(find_stop_reason("return"));
    EXPECT_FALSE(find_stop_reason(""));
}

TEST(SimReport, StateBlock) {
    Machine m;
    m.pc = 0x4008;
    m.dp = 0xBEEF;
    m.p = 0x11;
    m.q = 0x7F;
    m.r = 0x5A;
    m.c = true;
    // Each cell holds its own address, so a cell printed in the wrong row or column shows a wrong
    // number.
    for (std::size_t i = 0; i < m.iram.size(); ++i) m.iram[i] = static_cast<std::uint8_t>(i);
    m.iram[0x61] = 0xEE;  // past 5F: not shown
    m.out_ia = 0xAB;
    m.out_c = 0x01;
    std::string out;
    append_state_block(out, m);
    EXPECT_EQ(out,
              "PC=4008 DP=BEEF P=11 Q=7F R=5A C=1 Z=0\n"
              "IRAM 00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
              "IRAM 10: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
              "IRAM 20: 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F\n"
              "IRAM 30: 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F\n"
              "IRAM 40: 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F\n"
              "IRAM 50: 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F\n"
              "OUT IA=AB IB=00 F0=00 C=01\n");
}

TEST(SimReport, TraceLineAlignsTheBytesInTwelveColumns) {
    Machine m;
    m.pc = 0x4004;
    m.r = 0x5A;
    m.z = true;
    // A and B print cells 02 and 03. X is read low byte first: FF in 04 and 80 in 05 give 80FF. Y
    // likewise takes 00 from 06 and 90 from 07, giving 9000.
    m.iram[0x02] = 0x9C;
    m.iram[0x03] = 0x01;
    m.iram[0x04] = 0xFF;
    m.iram[0x05] = 0x80;
    m.iram[0x07] = 0x90;
    const std::array<std::uint8_t, 4> ptc = {0x7A, 0x03, 0x41, 0x00};
    // Both lines share this tail because they print the same machine. Its PC is 4004, while the
    // line starts with the 4000 passed as an argument.
    const std::string state =
        " | PC=4004 DP=0000 P=00 Q=00 R=5A C=0 Z=1 A=9C B=01 I=00 J=00 X=80FF Y=9000 cyc=";

    std::string one;
    append_trace_line(one, 0x4000, std::span(ptc).first(1), "RTN", m, 4);
    EXPECT_EQ(one, "4000  7A           RTN" + state + "4\n");

    std::string four;
    append_trace_line(four, 0x4000, ptc, "PTC $03,$4100", m, 9);
    EXPECT_EQ(four, "4000  7A 03 41 00  PTC $03,$4100" + state + "9\n");
}

TEST(SimReport, DumpLinesOfSixteenWrapPastFFFF) {
    Machine m;
    for (std::size_t i = 0; i < kestrive::cpu::MEMORY_SIZE; ++i) m.memory.write(static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i));
    std::string out;
    append_dump(out, m, 0xFFF8, 18);
    EXPECT_EQ(out,
              "FFF8: F8 F9 FA FB FC FD FE FF 00 01 02 03 04 05 06 07\n"
              "0008: 08 09\n");
    std::string whole;
    append_dump(whole, m, 0x0000, 0x10000);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 4096);
}

}  // namespace
