// Properties over all 144 rows of the instruction table: the cycle text the
// listing prints against the row's cycle rule, the cycles the model spends
// against both, and no row changes a flag, Q, R, the PTC count or a port
// unless it is one that does.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/machine.h"
#include "isa/isa.h"
#include "support/cpu_fixture.h"

namespace {

using kestrive::CYCLE_TEXT;
using kestrive::CycleRule;
using kestrive::CycleTerm;
using kestrive::OPCODE_TABLE;
using kestrive::OpcodeEntry;
using kestrive::OperandKind;
using kestrive::cpu::IRAM_I;
using kestrive::cpu::IRAM_J;
using kestrive::cpu::Machine;
using kestrive::cpu::StepStatus;
using namespace kestrive::testing;

// One set of values serves both sides of the comparison: machine_for loads it into the machine and
// evaluate puts it into the listing text. Each value must fit in a byte, since machine_for narrows
// to 8 bits and evaluate does not.
struct Inputs {
    unsigned i, j, n;
};

// The value of a listing text such as "7", "5+2I", "6+n", "11+4I" (decimal
// numbers, each optionally times I or J, or a lone I, J or n).
unsigned evaluate(std::string_view text, const Inputs& in) {
    unsigned total = 0;
    std::size_t at = 0;
    // Each pass takes one term and the plus after it. "11+4I" with I = 1 adds 11 * 1, then 4 * 1,
    // giving 15. An empty text gives 0, so callers must test for emptiness themselves.
    while (at < text.size()) {
        unsigned number = 0;
        bool has_number = false;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            number = number * 10 + static_cast<unsigned>(text[at++] - '0');
            has_number = true;
        }
        // A number with no letter keeps the factor 1, and a letter with no number counts once, so
        // "5+I" with I = 4 is 5 + 4 = 9.
        unsigned factor = 1;
        if (at < text.size() && text[at] != '+') {
            const char v = text[at++];
            // All ones marks a letter that is none of the three. The expectation records the
            // failure but does not leave the loop; the letter is already consumed, so the scan
            // still ends.
            factor = v == 'I' ? in.i : v == 'J' ? in.j : v == 'n' ? in.n : 0xFFFFFFFFu;
            EXPECT_NE(factor, 0xFFFFFFFFu) << "unknown term in " << text;
        }
        total += (has_number ? number : 1) * factor;
        if (at < text.size()) {
            EXPECT_EQ(text[at], '+') << text;
            ++at;
        }
    }
    return total;
}

TEST(CpuTable, CycleTextEvaluation) {
    EXPECT_EQ(evaluate("7", {0, 0, 0}), 7u);
    EXPECT_EQ(evaluate("5+2I", {3, 9, 9}), 11u);
    EXPECT_EQ(evaluate("5+I", {4, 0, 0}), 9u);
    EXPECT_EQ(evaluate("6+3J", {9, 2, 0}), 12u);
    EXPECT_EQ(evaluate("6+n", {0, 0, 255}), 261u);
    EXPECT_EQ(evaluate("11+4I", {1, 0, 0}), 15u);
}

// A state in which every row runs: pointers away from the registers, a
// LOOP counter that keeps looping, a data byte after READ.
Machine machine_for(const OpcodeEntry& row, const Inputs& in, bool c, bool z, bool xin) {
    Machine m;
    const std::vector<std::uint8_t> code = instruction(row, static_cast<std::uint8_t>(in.n));
    for (std::size_t k = 0; k < code.size(); ++k) m.memory.write(ORIGIN + k, code[k]);
    m.pc = ORIGIN;
    m.iram[IRAM_I] = static_cast<std::uint8_t>(in.i);
    m.iram[IRAM_J] = static_cast<std::uint8_t>(in.j);
    m.p = 0x30;
    m.q = 0x33;
    m.r = 0x5A;
    m.iram[0x5A] = 0x05;
    m.dp = 0x8000;
    m.c = c;
    m.z = z;
    m.xin = xin;
    return m;
}

// JRP and JRM are left out because they jump whatever the flags are and so have a single cycle
// count.
bool is_conditional_relative(std::string_view mnemonic) {
    return mnemonic.substr(0, 2) == "JR" && mnemonic != "JRP" && mnemonic != "JRM";
}

TEST(CpuTable, ListingCycleTextAgreesWithTheModel) {
    // The check works in both directions: a row named here that has a text fails, and so does an
    // unnamed row without one.
    const std::set<std::string_view> without_text = {"CASE", "CASE2", "CASE1", "SET", "PTC", "HALT"};
    // The second set is the one with I = 1, which CUP and CDN depend on; without it they would
    // compare nothing and fail the count at the end of the row.
    const Inputs inputs[] = {{0, 0, 0}, {1, 2, 0x10}, {7, 3, 0xFF}, {0x20, 0x05, 0x80}};
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        SCOPED_TRACE(std::string(row.mnemonic));
        const std::string_view text = CYCLE_TEXT.at(row.cycle_index);
        EXPECT_EQ(text.empty(), without_text.count(row.mnemonic) != 0) << "listing text '" << text << "'";
        if (text.empty()) continue;
        // LIIH has a listing text, but the model stops at it without spending cycles, so only the
        // status can be checked.
        if (row.mnemonic == "LIIH") {
            Machine m = machine_for(row, inputs[0], false, false, false);
            EXPECT_EQ(kestrive::cpu::step(m).status, StepStatus::UNMODELLED);
            continue;
        }
        const bool waits = row.mnemonic == "CUP" || row.mnemonic == "CDN";
        // Several cases below are skipped. This count keeps a row from passing when every one of
        // them was.
        int compared = 0;
        for (const Inputs& in : inputs) {
            // CUP and CDN spend 1+4k for k probes; the listing's 1+4I is that
            // count when k = I, i.e. I = 1 with the level found at once.
            if (waits && in.i != 1) continue;
            // The three bits give all eight combinations, so a conditional jump is seen both taken
            // and not taken, and a wait meets both levels of Xin.
            for (int flags = 0; flags < 8; ++flags) {
                const bool c = (flags & 1) != 0, z = (flags & 2) != 0, xin = (flags & 4) != 0;
                SCOPED_TRACE("I=" + hex(in.i) + " J=" + hex(in.j) + " n=" + hex(in.n) + " C=" +
                             std::to_string(c) + " Z=" + std::to_string(z) + " Xin=" + std::to_string(xin));
                Machine m = machine_for(row, in, c, z, xin);
                const kestrive::cpu::StepResult r = kestrive::cpu::step(m);
                ASSERT_EQ(r.status, StepStatus::EXECUTED);
                // A conditional relative jump shows its taken count, 4 when not taken.
                if (is_conditional_relative(row.mnemonic) && m.pc == ORIGIN + 2) {
                    EXPECT_EQ(r.cycles, 4u);
                    continue;
                }
                // With I = 1 a timeout takes two probes, 1 + 4 * 2 = 9 cycles, where the text
                // gives 1 + 4 * 1 = 5.
                if (waits && m.z) continue;  // timed out: I+1 probes
                EXPECT_EQ(r.cycles, evaluate(text, in)) << "listing text " << text;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

// How the listing writes a cycle rule: the fixed part, then the term with
// its factor ("5+2I", "5+I", "6+n"); a jump shows its taken count (LOOP
// its looping count). Rules the listing has no form for give "?".
std::string written(const CycleRule& rule) {
    const std::string fixed = std::to_string(rule.fixed);
    const std::string factor = rule.per == 1 ? "" : std::to_string(rule.per);
    switch (rule.term) {
    case CycleTerm::NONE: return fixed;
    case CycleTerm::PER_I: return fixed + "+" + factor + "I";
    case CycleTerm::PER_J: return fixed + "+" + factor + "J";
    case CycleTerm::PLUS_N: return fixed + "+" + factor + "n";
    case CycleTerm::IF_TAKEN: return std::to_string(rule.fixed + rule.per);
    case CycleTerm::PER_ENTRY:
    case CycleTerm::PER_PROBE: break;
    }
    return "?";
}

// Every row: the listing text is the rule as the listing writes it, except
// for the rows whose text the model knowingly departs from.
TEST(CpuTable, ListingCycleTextAgainstTheCycleRuleOfEveryRow) {
    struct Difference {
        std::string_view listing;
        CycleRule rule;
    };
    const std::map<std::string_view, Difference> differences = {
        // The listing's 1+4I; the model probes up to I+1 times, 4 cycles each.
        {"CUP", {"1+4I", {1, CycleTerm::PER_PROBE, 4}}},
        {"CDN", {"1+4I", {1, CycleTerm::PER_PROBE, 4}}},
        // No listing text; 7 cycles per entry compared.
        {"CASE", {"", {5, CycleTerm::PER_ENTRY, 7}}},
        {"CASE2", {"", {5, CycleTerm::PER_ENTRY, 7}}},
        {"PTC", {"", {9, CycleTerm::NONE, 0}}},
        {"SET", {"", {9, CycleTerm::NONE, 0}}},
        {"CASE1", {"", {9, CycleTerm::NONE, 0}}},
        {"HALT", {"", {0, CycleTerm::NONE, 0}}},
        // Not modelled: the CPU stops before it and counts nothing.
        {"LIIH", {"2", {0, CycleTerm::NONE, 0}}},
    };
    std::size_t differing = 0;
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        SCOPED_TRACE(std::string(row.mnemonic));
        EXPECT_EQ(row.cycle_text, CYCLE_TEXT.at(row.cycle_index));
        const auto known = differences.find(row.mnemonic);
        if (known == differences.end()) {
            EXPECT_EQ(row.cycle_text, written(row.cycles));
            continue;
        }
        ++differing;
        EXPECT_EQ(row.cycle_text, known->second.listing);
        EXPECT_EQ(row.cycles.fixed, known->second.rule.fixed);
        EXPECT_EQ(row.cycles.term, known->second.rule.term);
        EXPECT_EQ(row.cycles.per, known->second.rule.per);
    }
    EXPECT_EQ(differing, differences.size());
}

// Every row the model runs spends what its rule gives for the state: I or
// J, n, whether the jump was taken, the CASE entries compared, the probes.
TEST(CpuTable, TheModelSpendsTheCycleRuleOfEveryRow) {
    const Inputs inputs[] = {{0, 0, 0}, {1, 2, 0x10}, {7, 3, 0xFF}, {0x20, 0x05, 0x80}};
    // CASE entries after the opcode, compared against A = n.
    const std::uint8_t entry_values[] = {0x10, 0xFF, 0x80};
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        SCOPED_TRACE(std::string(row.mnemonic));
        for (const Inputs& in : inputs) {
            for (int flags = 0; flags < 8; ++flags) {
                const bool c = (flags & 1) != 0, z = (flags & 2) != 0, xin = (flags & 4) != 0;
                SCOPED_TRACE("I=" + hex(in.i) + " J=" + hex(in.j) + " n=" + hex(in.n) + " C=" +
                             std::to_string(c) + " Z=" + std::to_string(z) + " Xin=" + std::to_string(xin));
                Machine m = machine_for(row, in, c, z, xin);
                const bool is_case = row.cycles.term == CycleTerm::PER_ENTRY;
                if (is_case) {
                    m.d = 3;
                    m.iram[kestrive::cpu::IRAM_A] = static_cast<std::uint8_t>(in.n);
                    for (std::uint16_t k = 0; k < 3; ++k) m.memory.write(ORIGIN + 1 + 3 * k, entry_values[k]);
                }
                const kestrive::cpu::StepResult r = kestrive::cpu::step(m);
                if (row.mnemonic == "LIIH") {
                    EXPECT_EQ(r.status, StepStatus::UNMODELLED);
                    EXPECT_EQ(r.cycles, 0u);
                    continue;
                }
                EXPECT_EQ(r.status, row.mnemonic == "HALT" ? StepStatus::HALTED : StepStatus::EXECUTED);
                std::uint32_t term = 0;
                switch (row.cycles.term) {
                case CycleTerm::NONE: break;
                case CycleTerm::PER_I: term = in.i; break;
                case CycleTerm::PER_J: term = in.j; break;
                case CycleTerm::PLUS_N: term = in.n; break;
                case CycleTerm::IF_TAKEN: term = m.pc != ORIGIN + row.length ? 1 : 0; break;
                case CycleTerm::PER_ENTRY: {
                    term = 3;
                    for (std::uint32_t k = 0; k < 3; ++k) {
                        if (entry_values[k] == in.n) {
                            term = k + 1;
                            break;
                        }
                    }
                    break;
                }
                case CycleTerm::PER_PROBE: {
                    const bool awaited = row.mnemonic == "CUP";
                    term = xin == awaited ? 1 : in.i + 1;
                    break;
                }
                }
                EXPECT_EQ(r.cycles, row.cycles.fixed + row.cycles.per * term);
            }
        }
    }
}

// The sets are permissions, not demands: a listed row may leave the value as it was, while an
// unlisted row must.
TEST(CpuTable, OnlyTheRowsThatDoSoChangeFlagsQRThePtcCountOrAPort) {
    const std::set<std::string_view> changes_c = {
        "ADN",  "SBN",  "ADW",  "SBW",  "ADB",  "SBB",  "LOOP", "INCI", "DECI", "INCA", "DECA", "ADM",  "SBM",
        "INCK", "DECK", "INCM", "DECM", "CPIM", "CPIA", "ADIM", "SBIM", "ADIA", "SBIA", "INCJ", "DECJ", "INCB",
        "DECB", "ADCM", "SBCM", "CPMA", "INCL", "DECL", "INCN", "DECN", "SC",   "RC",   "SL",   "SR"};
    const std::set<std::string_view> changes_z = {
        "ADN",  "SBN",  "ADW",  "SBW",  "ADB",  "SBB",  "LOOP", "INCI", "DECI", "INCA", "DECA", "ADM",
        "SBM",  "ANMA", "ORMA", "INCK", "DECK", "INCM", "DECM", "INA",  "CUP",  "ANIM", "ORIM", "TSIM",
        "CPIM", "ANIA", "ORIA", "TSIA", "CPIA", "CASE", "CASE2", "TEST", "CDN", "ADIM", "SBIM", "ADIA",
        "SBIA", "INCJ", "DECJ", "INCB", "DECB", "ADCM", "SBCM", "TSMA", "CPMA", "INCL", "DECL", "INCN",
        "DECN", "INB",  "SC",   "RC",   "ANID", "ORID", "TSID", "CPID"};
    const std::set<std::string_view> changes_q = {
        "INCI", "DECI", "INCA", "DECA", "INCK", "DECK", "INCM", "DECM", "INCJ", "DECJ", "INCB", "DECB",
        "INCL", "DECL", "INCN", "DECN", "IX",   "DX",   "IXL",  "DXL",  "IY",   "DY",   "IYS",  "DYS",
        "OUTA", "OUTB", "OUTF", "OUTC", "MVW",  "EXW",  "MVB",  "EXB",  "ADW",  "SBW",  "LIQ",  "STQ"};
    // LOOP is listed although the counter set by machine_for keeps it looping here, which leaves R
    // as it was.
    const std::set<std::string_view> changes_r = {"STR", "PUSH", "POP", "CALL", "CAL",
                                                  "RTN", "PTC",  "CASE1", "SET", "LOOP"};
    const std::set<std::string_view> changes_d = {"PTC", "CASE1", "SET"};
    for (const OpcodeEntry& row : OPCODE_TABLE) {
        if (row.mnemonic == "LIIH") continue;
        // Starting C and Z from both values matters: a row that wrongly forced a flag to 1 would
        // go unnoticed if the flag were already 1.
        for (int flags = 0; flags < 8; ++flags) {
            const bool c = (flags & 1) != 0, z = (flags & 2) != 0, xin = (flags & 4) != 0;
            SCOPED_TRACE(std::string(row.mnemonic) + " C=" + std::to_string(c) + " Z=" + std::to_string(z));
            Machine m = machine_for(row, {2, 1, 0x11}, c, z, xin);
            // The count starts at 44, unlike the operand 11, so PTC loading its operand is a
            // visible change.
            m.d = 0x44;
            put_iram(m, 0x5C, {0x91, 0x92, 0x93, 0x94});
            const Machine before = m;
            (void)kestrive::cpu::step(m);
            auto may = [&](const std::set<std::string_view>& rows) { return rows.count(row.mnemonic) != 0; };
            EXPECT_TRUE(may(changes_c) || m.c == before.c) << "C changed";
            EXPECT_TRUE(may(changes_z) || m.z == before.z) << "Z changed";
            EXPECT_TRUE(may(changes_q) || m.q == before.q) << "Q changed";
            EXPECT_TRUE(may(changes_r) || m.r == before.r) << "R changed";
            EXPECT_TRUE(may(changes_d) || m.d == before.d) << "the PTC count changed";
            // The ports are compared with 0 because machine_for leaves them as a new Machine has
            // them.
            EXPECT_TRUE(row.mnemonic == "OUTA" || m.out_ia == 0) << "port IA written";
            EXPECT_TRUE(row.mnemonic == "OUTB" || m.out_ib == 0) << "port IB written";
            EXPECT_TRUE(row.mnemonic == "OUTF" || m.out_f0 == 0) << "port F0 written";
            EXPECT_TRUE(row.mnemonic == "OUTC" || m.out_c == 0) << "port C written";
        }
    }
}

}  // namespace
