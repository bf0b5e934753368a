// kestrive-isa(7) against the instruction table, and the table's effect
// facts against the CPU model: the committed page is what the table gives,
// every row has its entry with its opcode, length and cycles, and each row
// changes exactly the flags, registers and cells it says, its blocks
// running the way it says.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/machine.h"
#include "isa/isa.h"
#include "isa/manual_page.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::BlockDirection;
using kestrive::CycleRule;
using kestrive::CycleTerm;
using kestrive::FlagEffect;
using kestrive::FlagRule;
using kestrive::OPCODE_TABLE;
using kestrive::OpcodeEntry;
using kestrive::OperandKind;
using kestrive::cpu::Machine;
using namespace kestrive::testing;
namespace ch = kestrive::changes;

const std::string PAGE_PATH = KESTRIVE_SOURCE_DIR "/doc/kestrive-isa.7";

std::string committed_page() {
    std::ifstream in(PAGE_PATH, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(IsaPage, TheCommittedPageIsWhatTheTableGives) {
    const std::string committed = committed_page();
    ASSERT_FALSE(committed.empty()) << PAGE_PATH << " is missing or empty";
    const std::string generated = kestrive::isa_manual_page(KESTRIVE_VERSION);
    if (committed == generated) return;
    const std::vector<std::string> a = lines_of(committed), b = lines_of(generated);
    std::size_t line = 0;
    while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
    ADD_FAILURE() << "doc/kestrive-isa.7 is not what the instruction table gives (first difference at line "
                  << line + 1 << ":\n  page:  " << (line < a.size() ? a[line] : "(end)")
                  << "\n  table: " << (line < b.size() ? b[line] : "(end)")
                  << ")\nregenerate it: cmake --build build --target kestrive-isa-page && "
                     "build/kestrive-isa-page > doc/kestrive-isa.7";
}

// The cycles as an entry must begin them, worked out from the row's rule.
std::string expected_cycles(const CycleRule& rule) {
    const std::string fixed = std::to_string(rule.fixed);
    const std::string per = rule.per == 1 ? "" : std::to_string(rule.per);
    switch (rule.term) {
    case CycleTerm::NONE: return fixed + " cycles";
    case CycleTerm::PER_I: return fixed + "+" + per + "I cycles";
    case CycleTerm::PER_J: return fixed + "+" + per + "J cycles";
    case CycleTerm::PLUS_N: return fixed + "+" + per + "\\fIn\\fP cycles";
    case CycleTerm::IF_TAKEN: return fixed + " cycles, " + std::to_string(rule.per) + " more when it jumps";
    case CycleTerm::PER_ENTRY: return fixed + "+" + per + "m cycles";
    case CycleTerm::PER_PROBE: return fixed + "+" + per + "k cycles";
    }
    return "?";
}

std::string expected_opcode(const OpcodeEntry& row) {
    if (row.operand_kind == OperandKind::OPERAND_LP6) return "80h to BFh";
    if (row.operand_kind == OperandKind::OPERAND_CAL13) return "E0h to FFh";
    return hex(row.opcode) + "h";
}

std::string expected_changes(std::uint32_t bits) {
    std::string names;
    for (const ch::Name& name : ch::NAMES) {
        if ((bits & name.bit) == 0) continue;
        names += (names.empty() ? "" : ", ") + std::string(name.name);
    }
    return names.empty() ? "none" : names;
}

struct PageEntry {
    std::string tag, opcode_line;
    std::vector<std::string> body;
};

// The entries after ".SH INSTRUCTIONS": a .TP, the tag line, then the lines
// up to the next .TP or section.
std::vector<PageEntry> entries_of(const std::string& page) {
    std::vector<PageEntry> entries;
    const std::vector<std::string> lines = lines_of(page);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != ".SH INSTRUCTIONS") ++at;
    for (++at; at < lines.size() && lines[at].rfind(".SH", 0) != 0; ++at) {
        if (lines[at] == ".TP" && at + 2 < lines.size()) {
            entries.push_back({lines[at + 1], lines[at + 2], {}});
            at += 2;
        } else if (!entries.empty() && lines[at] != ".br") {
            entries.back().body.push_back(lines[at]);
        }
    }
    return entries;
}

std::string line_starting(const PageEntry& entry, std::string_view start) {
    for (const std::string& line : entry.body) {
        if (line.rfind(start, 0) == 0) return line;
    }
    return "";
}

TEST(IsaPage, EveryRowHasItsEntryWithOpcodeLengthCyclesFlagsAndChanges) {
    const std::vector<PageEntry> entries = entries_of(committed_page());
    ASSERT_EQ(entries.size(), OPCODE_TABLE.size());
    for (std::size_t i = 0; i < OPCODE_TABLE.size(); ++i) {
        const OpcodeEntry& row = OPCODE_TABLE[i];
        const PageEntry& entry = entries[i];
        SCOPED_TRACE(std::string(row.mnemonic) + ": " + entry.tag + " / " + entry.opcode_line);
        EXPECT_EQ(entry.tag.rfind("\\fB" + std::string(row.mnemonic) + "\\fP", 0), 0u);
        const bool takes_operand = row.length > 1 || row.operand_kind == OperandKind::OPERAND_LP6;
        EXPECT_EQ(entry.tag.find("\\fI") != std::string::npos, takes_operand) << "an operand shown when it has one";

        const std::string& line = entry.opcode_line;
        ASSERT_EQ(line.rfind("Opcode " + expected_opcode(row), 0), 0u);
        const std::size_t bytes_at = line.find("; ");
        ASSERT_NE(bytes_at, std::string::npos);
        const std::string bytes = std::to_string(row.length) + (row.length == 1 ? " byte" : " bytes");
        EXPECT_EQ(line.compare(bytes_at + 2, bytes.size(), bytes), 0) << "length " << int{row.length};
        EXPECT_EQ(line.find(", " + std::to_string(row.run_length) + " when it runs") != std::string::npos,
                  row.run_length != row.length);
        const std::size_t cycles_at = line.find("; ", bytes_at + 2);
        ASSERT_NE(cycles_at, std::string::npos);
        EXPECT_EQ(line.compare(cycles_at + 2, expected_cycles(row.cycles).size(), expected_cycles(row.cycles)), 0)
            << "cycles " << expected_cycles(row.cycles);

        const std::string flags = line_starting(entry, "Flags: ");
        const auto says = [&](char name, const FlagRule& rule) {
            const std::string flag(1, name);
            switch (rule.effect) {
            case FlagEffect::KEPT:
                return flags.find(flag + " unchanged") != std::string::npos || flags == "Flags: unchanged.";
            case FlagEffect::SET: return flags.find(flag + " \\(<- 1") != std::string::npos;
            case FlagEffect::CLEARED: return flags.find(flag + " \\(<- 0") != std::string::npos;
            case FlagEffect::FROM_RESULT: return flags.find(flag + " \\(<- ") != std::string::npos;
            }
            return false;
        };
        EXPECT_TRUE(says('C', row.effect.c)) << flags;
        EXPECT_TRUE(says('Z', row.effect.z)) << flags;
        EXPECT_EQ(line_starting(entry, "Changes: "), "Changes: " + expected_changes(row.effect.changes) + ".");
        const std::string block = line_starting(entry, "Block: ");
        if (row.effect.direction == BlockDirection::NONE) {
            EXPECT_EQ(block, "");
        } else {
            EXPECT_NE(block.find(row.effect.direction == BlockDirection::UP ? "upwards" : "downwards"),
                      std::string::npos)
                << block;
        }
    }
}

// ---- The effect facts against the model --------------------------------------

// What varies between the states a row is run in: the counts, the operand,
// the accumulators, the counter on the stack top, the PTC count and the
// inputs. Between them every change a row may make shows at least once:
// a LOOP counter that runs out, a block of more than one byte, BA stepping
// into B, an OR that changes its byte.
struct Variant {
    std::uint8_t i, j, n, a, b, stack_top, d, input;
};
constexpr Variant VARIANTS[] = {
    {0x02, 0x01, 0x11, 0x41, 0x82, 0x05, 0x44, 0x00},
    {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x7E},
    {0x07, 0x03, 0x80, 0xFF, 0x12, 0x01, 0x02, 0xFF},
};

// Where the cells of the state lie: P at 30 with the RAM it addresses in
// 0C-3F, Q at 48 with 40-4F, R at 5A with the stack cells 50-5B.
constexpr std::uint8_t P0 = 0x30, Q0 = 0x48, R0 = 0x5A;
constexpr std::uint16_t DP0 = 0x8000, X0 = 0x8100, Y0 = 0x9000;

Machine machine_for(const OpcodeEntry& row, const Variant& v, bool c, bool z, bool xin) {
    Machine m;
    const std::vector<std::uint8_t> code = instruction(row, v.n);
    for (std::size_t k = 0; k < code.size(); ++k) m.memory.write(static_cast<std::uint16_t>(ORIGIN + k), code[k]);
    m.pc = ORIGIN;
    for (unsigned cell = 0x0C; cell < 0x5C; ++cell) m.iram[cell] = static_cast<std::uint8_t>(cell * 0x25 + 0x13);
    put_iram(m, 0x5C, {0x91, 0x92, 0x93, 0x94});
    put_iram(m, 0x00, {v.i, v.j, v.a, v.b, X0 & 0xFF, X0 >> 8, Y0 & 0xFF, Y0 >> 8, 0x21, 0x32, 0x43, 0x54});
    m.iram[R0] = v.stack_top;
    m.p = P0;
    m.q = Q0;
    m.r = R0;
    m.dp = DP0;
    put_memory(m, DP0, {0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x99});
    put_memory(m, X0 - 1, {0xA5, 0x00, 0x5A});
    m.d = v.d;
    m.c = c;
    m.z = z;
    m.xin = xin;
    m.in_a = m.in_b = m.test_byte = v.input;
    return m;
}

bool cells_differ(const Machine& a, const Machine& b, unsigned from, unsigned to) {
    for (unsigned cell = from; cell <= to; ++cell) {
        if (a.iram[cell] != b.iram[cell]) return true;
    }
    return false;
}

// Which of the changes bits the step from before to after shows; cells
// outside every region (the port latches, 60-7F) go to outside.
std::uint32_t observed_changes(const Machine& before, const Machine& after, bool& outside) {
    std::uint32_t seen = 0;
    const auto mark = [&](bool changed, std::uint32_t bit) { seen |= changed ? bit : 0; };
    mark(after.p != before.p, ch::P);
    mark(after.q != before.q, ch::Q);
    mark(after.r != before.r, ch::R);
    mark(after.dp != before.dp, ch::DP);
    mark(after.d != before.d, ch::PTC_COUNT);
    mark(cells_differ(after, before, 0x00, 0x00), ch::I);
    mark(cells_differ(after, before, 0x01, 0x01), ch::J);
    mark(cells_differ(after, before, 0x02, 0x02), ch::A);
    mark(cells_differ(after, before, 0x03, 0x03), ch::B);
    mark(cells_differ(after, before, 0x04, 0x05), ch::X);
    mark(cells_differ(after, before, 0x06, 0x07), ch::Y);
    mark(cells_differ(after, before, 0x08, 0x08), ch::K);
    mark(cells_differ(after, before, 0x09, 0x09), ch::L);
    mark(cells_differ(after, before, 0x0A, 0x0A), ch::M);
    mark(cells_differ(after, before, 0x0B, 0x0B), ch::N);
    mark(cells_differ(after, before, 0x0C, 0x3F), ch::RAM_AT_P);
    mark(cells_differ(after, before, 0x40, 0x4F), ch::RAM_AT_Q);
    mark(cells_differ(after, before, 0x50, 0x5B), ch::STACK);
    mark(!(after.memory == before.memory), ch::MEMORY);
    mark(after.out_ia != before.out_ia || after.out_ib != before.out_ib || after.out_f0 != before.out_f0 ||
             after.out_c != before.out_c,
         ch::PORT);
    outside = cells_differ(after, before, 0x5C, 0x7F);
    return seen;
}

// Every row, in every state: a flag that the row leaves is never changed,
// a forced one always ends forced, a computed one changes in some state;
// nothing changes that the row does not name, and everything it names
// changes in some state.
TEST(IsaEffects, EveryRowChangesWhatItSaysAndNothingElse) {
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        SCOPED_TRACE(std::string(row.mnemonic));
        const kestrive::Effect& effect = row.effect;
        std::uint32_t seen = 0;
        bool c_changed = false, z_changed = false;
        for (const Variant& v : VARIANTS) {
            for (int state = 0; state < 8; ++state) {
                const bool c = (state & 1) != 0, z = (state & 2) != 0, xin = (state & 4) != 0;
                SCOPED_TRACE("I=" + hex(v.i) + " n=" + hex(v.n) + " A=" + hex(v.a) + " C=" + std::to_string(c) +
                             " Z=" + std::to_string(z) + " Xin=" + std::to_string(xin));
                Machine m = machine_for(row, v, c, z, xin);
                const Machine before = m;
                (void)kestrive::cpu::step(m);
                bool outside = false;
                const std::uint32_t changed = observed_changes(before, m, outside);
                EXPECT_EQ(expected_changes(changed & ~effect.changes), "none") << "changed but not named";
                EXPECT_FALSE(outside) << "a port latch or a cell of 60-7F changed";
                seen |= changed;
                c_changed = c_changed || m.c != c;
                z_changed = z_changed || m.z != z;
                if (effect.c.effect == FlagEffect::SET || effect.c.effect == FlagEffect::CLEARED) {
                    EXPECT_EQ(m.c, effect.c.effect == FlagEffect::SET) << "C forced";
                }
                if (effect.z.effect == FlagEffect::SET || effect.z.effect == FlagEffect::CLEARED) {
                    EXPECT_EQ(m.z, effect.z.effect == FlagEffect::SET) << "Z forced";
                }
            }
        }
        EXPECT_EQ(expected_changes(effect.changes & ~seen), "none") << "named but never changed";
        EXPECT_EQ(c_changed, effect.c.effect != FlagEffect::KEPT) << "C";
        EXPECT_EQ(z_changed, effect.z.effect != FlagEffect::KEPT) << "Z";
    }
}

// A block instruction of N bytes writes only the N cells from P its way,
// and leaves P one step past them that way, DP (going up) on its last byte.
TEST(IsaEffects, BlocksRunTheWayTheirRowSays) {
    int blocks = 0;
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        const BlockDirection way = row.effect.direction;
        if (way == BlockDirection::NONE) continue;
        ++blocks;
        SCOPED_TRACE(std::string(row.mnemonic));
        for (const Variant& v : VARIANTS) {
            const unsigned n = (row.cycles.term == CycleTerm::PER_J ? v.j : v.i) + 1u;
            SCOPED_TRACE("N=" + std::to_string(n));
            Machine m = machine_for(row, v, false, false, false);
            const Machine before = m;
            (void)kestrive::cpu::step(m);
            for (unsigned cell = 0x0C; cell <= 0x3F; ++cell) {
                if (m.iram[cell] == before.iram[cell]) continue;
                const unsigned distance = way == BlockDirection::UP ? (cell - P0) & 0x7F : (P0 - cell) & 0x7F;
                EXPECT_LT(distance, n) << "cell " << hex(cell) << " written";
            }
            if (row.effect.changes & ch::P) {
                EXPECT_EQ(m.p, way == BlockDirection::UP ? (P0 + n) & 0x7F : (P0 - n) & 0x7F) << "P";
            }
            if (row.effect.changes & ch::DP) {
                ASSERT_EQ(way, BlockDirection::UP);
                EXPECT_EQ(m.dp, DP0 + n - 1) << "DP";
            }
        }
    }
    EXPECT_GT(blocks, 0);
}

}  // namespace
