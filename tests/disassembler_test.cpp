// The disassembler: the exact source it writes (layout, labels, DB and DW
// lines, READ data, CASE tables, forced data, runs across FFFF), and its
// guarantee as a property: the source assembles to the same object, for
// every opcode with operands at their limits and for seeded random images
// through all four formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "disasm/disassembler.h"
#include "support/round_trip.h"
#include "support/run_program.h"

namespace {

using kestrive::DataRange;
using kestrive::disassemble;
using kestrive::DisassemblyOptions;
using kestrive::ObjectFormat;
using kestrive::ObjectSegment;
using kestrive::OPCODE_ROW_OF_BYTE;
using kestrive::OPCODE_TABLE;
using kestrive::OperandKind;
using kestrive::testing::check_round_trip;
using kestrive::testing::object_text;
using Bytes = std::vector<std::uint8_t>;

constexpr ObjectFormat ALL_FORMATS[] = {ObjectFormat::DMP, ObjectFormat::PBF, ObjectFormat::HEX, ObjectFormat::BIN};

std::string source_of(const std::vector<ObjectSegment>& runs, const DisassemblyOptions& options = {}) {
    const auto result = disassemble(runs, options);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.source;
}

TEST(Disassembler, LinesLabelsAndData) {
    const Bytes image = {0x02, 0x10,                    // 4000 LIA, the target of the jump and the default
                         0x29, 0x03,                    // 4002 JRNZM back to 4000
                         0xF2, 0x34,                    // 4004 CAL, never a label
                         0xD7,                          // 4006 no row; a CASE entry targets it
                         0x56, 0x7F,                    // 4007 READ and its data byte
                         0x7A, 0x01, 0x40, 0x00,        // 4009 PTC with one entry, returning to 4000
                         0x69, 0x41, 0x40, 0x06,        // 400D CASE, entry 41 -> 4006
                         0x40, 0x02,                    // 4011 default 4002
                         0x79, 0x40, 0x14,              // 4013 JP into its own bytes
                         0x2D, 0x00};                   // 4016 JRM 00: no line makes it
    const std::string want =
        "             ORG     $4000\n"
        "L4000:       LIA     $10                   ; 4000: 02 10\n"
        "L4002:       JRNZM   L4000                 ; 4002: 29 03\n"
        "             CAL     $1234                 ; 4004: F2 34\n"
        "L4006:       DB      $D7                   ; 4006: D7\n"
        "             LDPC                          ; 4007: 56\n"
        "             DB      $7F                   ; 4008: 7F\n"
        "             PTC     $01,L4000             ; 4009: 7A 01 40 00\n"
        "             CASE                          ; 400D: 69\n"
        "             DB      $41                   ; 400E: 41\n"
        "             DW      L4006                 ; 400F: 40 06\n"
        "             DW      L4002                 ; 4011: 40 02\n"
        "             JP      $4014                 ; 4013: 79 40 14\n"
        "             DB      $2D,$00               ; 4016: 2D 00\n";
    EXPECT_EQ(source_of({{0x4000, image}}), want);
}

TEST(Disassembler, ForcedDataInLinesOfEightBrokenAtLabels) {
    Bytes image(16, 0x00);  // LII $00 eight times, unless forced to data
    image.insert(image.end(), {0x79, 0x50, 0x03});
    DisassemblyOptions options;
    options.data_ranges = {DataRange{0x5000, 16}};
    const std::string want =
        "             ORG     $5000\n"
        "             DB      $00,$00,$00           ; 5000: 00 00 00\n"
        "L5003:       DB      $00,$00,$00,$00,$00,$00,$00,$00; 5003: 00 00 00 00 00 00 00 00\n"
        "             DB      $00,$00,$00,$00,$00   ; 500B: 00 00 00 00 00\n"
        "             JP      L5003                 ; 5010: 79 50 03\n";
    EXPECT_EQ(source_of({{0x5000, image}}, options), want);
    // A range over an instruction's operand bytes turns the instruction
    // into data too.
    options.data_ranges = {DataRange{0x5011, 1}};
    EXPECT_NE(source_of({{0x5000, image}}, options).find("DB      $79,$50,$03"), std::string::npos);
}

TEST(Disassembler, RunsAcrossTheTopOfMemoryStartAtTheTopRun) {
    const std::vector<ObjectSegment> runs = {{0x0000, {0x37}}, {0x8000, {0x37}}, {0xFFFE, {0x2C, 0x00}}};
    const std::string want =
        "             ORG     $FFFE\n"
        "             JRP     $FFFF                 ; FFFE: 2C 00\n"
        "             ORG     $0000\n"
        "             RTN                           ; 0000: 37\n"
        "             ORG     $8000\n"
        "             RTN                           ; 8000: 37\n";
    EXPECT_EQ(source_of(runs), want);
}

TEST(Disassembler, CaseTableCutOffIsPlainData) {
    // PTC with 2 entries, CASE, but the run ends inside the table.
    const Bytes image = {0x7A, 0x02, 0x40, 0x00, 0x69, 0x41, 0x40};
    const std::string source = source_of({{0x4000, image}});
    EXPECT_NE(source.find("CASE"), std::string::npos);
    EXPECT_NE(source.find("DB      $41,$40               ; 4005: 41 40"), std::string::npos) << source;
}

TEST(Disassembler, StartBeforeTheFirstOrgAndWholeMemoryRefused) {
    DisassemblyOptions options;
    options.start_address = 0x1000;
    EXPECT_TRUE(source_of({{0x4000, {0x37}}}, options).starts_with("             START   $1000\n"));
    const auto whole = disassemble(std::vector<ObjectSegment>{{0x0000, Bytes(0x10000, 0x37)}});
    EXPECT_FALSE(whole.ok());
    EXPECT_EQ(source_of({}), "");
    // Runs that no object reader gives are refused, not read past their ends.
    EXPECT_FALSE(disassemble(std::vector<ObjectSegment>{{0xFFFF, {0x37, 0x37}}}).ok());
    EXPECT_FALSE(disassemble(std::vector<ObjectSegment>{{0x4000, {0x37, 0x37}}, {0x4001, {0x37}}}).ok());
}

// Every opcode, with the operand bytes 00, 01 and FF, at an ordinary
// address and at both ends of memory, where relative targets leave it.
// (The random images below take the source through all four formats.)
TEST(DisassemblerRoundTrip, EveryOpcodeWithOperandsAtTheirLimits) {
    kestrive::testing::TempDir dir;
    for (std::uint16_t address : {0x4000, 0x0000, 0xFFFC}) {
        for (std::uint8_t operand : {0x00, 0x01, 0xFF}) {
            for (int opcode = 0; opcode < 256; ++opcode) {
                const Bytes image = {static_cast<std::uint8_t>(opcode), operand, operand, operand};
                const std::vector<ObjectSegment> runs = {{address, image}};
                const std::string fault = check_round_trip(
                    dir.path(), ObjectFormat::HEX, object_text(ObjectFormat::HEX, runs), 0, {}, false);
                ASSERT_EQ(fault, "") << "opcode " << opcode << " operand " << int(operand) << " at " << address;
            }
        }
    }
}

// The first line is the opcode's instruction wherever a line can make it.
TEST(DisassemblerRoundTrip, EveryOpcodeIsWrittenByItsName) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::int16_t row = OPCODE_ROW_OF_BYTE[static_cast<std::size_t>(opcode)];
        for (std::uint8_t operand : {0x00, 0x01, 0xFF}) {
            const Bytes image = {static_cast<std::uint8_t>(opcode), operand, operand, operand};
            const std::string source = source_of({{0x4000, image}});
            const std::string first = source.substr(source.find('\n') + 1 + 13, 8);
            std::string want = "DB";
            if (row >= 0) {
                const auto& entry = OPCODE_TABLE[static_cast<std::size_t>(row)];
                const bool backward_zero = entry.operand_kind == OperandKind::OPERAND_REL_MINUS && operand == 0;
                if (!backward_zero) want = std::string(entry.mnemonic);
            }
            want.resize(8, ' ');
            EXPECT_EQ(first, want) << "opcode " << opcode << " operand " << int(operand);
        }
    }
}

// Random instruction streams: rows of the table with random operands, READ
// with its data byte, PTC/CASE with their tables, bytes without a row, and
// a cut-off end.
Bytes random_program(std::mt19937& rng, std::size_t target_size, std::uint16_t base) {
    Bytes out;
    while (out.size() < target_size) {
        const unsigned pick = rng() % 20;
        if (pick == 0) {
            out.push_back(static_cast<std::uint8_t>(rng()));
        } else if (pick == 1) {
            out.push_back(rng() % 2 ? 0x56 : 0x54);
            out.push_back(static_cast<std::uint8_t>(rng()));
        } else if (pick == 2) {
            const unsigned k = rng() % 4;
            const auto ret = static_cast<std::uint16_t>(base + rng() % (target_size + 1));
            out.insert(out.end(), {0x7A, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(ret >> 8),
                                   static_cast<std::uint8_t>(ret)});
            if (rng() % 4 != 0) out.push_back(0x69);
            for (unsigned i = 0; i <= k; ++i) {
                if (i < k) out.push_back(static_cast<std::uint8_t>(rng()));
                const auto to = static_cast<std::uint16_t>(rng() % 2 ? base + rng() % (target_size + 1) : rng());
                out.push_back(static_cast<std::uint8_t>(to >> 8));
                out.push_back(static_cast<std::uint8_t>(to));
            }
        } else {
            const auto& entry = OPCODE_TABLE[rng() % OPCODE_TABLE.size()];
            std::uint8_t opcode = entry.opcode;
            if (entry.operand_kind == OperandKind::OPERAND_LP6) opcode |= rng() % 0x40;
            if (entry.operand_kind == OperandKind::OPERAND_CAL13) opcode |= rng() % 0x20;
            out.push_back(opcode);
            for (int i = 1; i < entry.length; ++i) {
                // Operands near the image now and then, so that labels appear.
                out.push_back(static_cast<std::uint8_t>(rng() % 3 == 0 ? (i == 1 ? base >> 8 : rng() % 8) : rng()));
            }
        }
    }
    out.resize(target_size);  // may cut the last instruction
    return out;
}

std::vector<ObjectSegment> random_runs(std::mt19937& rng, bool single) {
    const unsigned count = single ? 1 : 1 + rng() % 3;
    std::uint32_t address = rng() % 4 == 0 ? 0x10000 - rng() % 64 - 32 : rng() % 0x10000;
    if (rng() % 5 == 0) address = 0;
    std::vector<ObjectSegment> runs;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t size = 1 + rng() % (rng() % 8 == 0 ? 400 : 40);
        const auto start = static_cast<std::uint16_t>(address);
        runs.push_back({start, random_program(rng, size, start)});
        address += size + 1 + rng() % 40;  // a gap of at least one byte
        if (address >= 0x10000 && i + 1 < count) break;
    }
    return runs;
}

TEST(DisassemblerRoundTrip, SeededRandomImagesThroughEveryFormat) {
    kestrive::testing::TempDir dir;
    std::mt19937 rng(20261223);
    for (int trial = 0; trial < 240; ++trial) {
        const ObjectFormat format = ALL_FORMATS[trial % 4];
        const bool single = format == ObjectFormat::PBF || format == ObjectFormat::BIN;
        std::vector<ObjectSegment> runs = random_runs(rng, single);
        if (trial % 9 == 0) {  // random bytes, not instructions
            for (auto& b : runs.front().bytes) b = static_cast<std::uint8_t>(rng());
        }
        std::optional<std::uint16_t> exec;
        if (format == ObjectFormat::PBF && rng() % 2) exec = static_cast<std::uint16_t>(rng() % 3 == 0 ? 0 : rng());
        std::string text = object_text(format, runs, exec);
        if (format == ObjectFormat::HEX && trial % 3 == 0) {
            // Records in any order: the addresses tell where the bytes go.
            std::vector<std::string> records;
            for (std::size_t at = 0; text[at] == ':';) {
                const std::size_t end = text.find('\n', at) + 1;
                records.push_back(text.substr(at, end - at));
                at = end;
            }
            const std::string eof = records.back();
            records.pop_back();
            std::shuffle(records.begin(), records.end(), rng);
            text.clear();
            for (const auto& r : records) text += r;
            text += eof;
        }
        DisassemblyOptions options;
        if (trial % 5 == 0) {
            options.data_ranges.push_back({runs.front().address, static_cast<std::uint32_t>(rng() % 6 + 1)});
        }
        const std::string fault = check_round_trip(dir.path(), format, text, runs.front().address, options);
        ASSERT_EQ(fault, "") << "trial " << trial << " format " << int(format);
    }
}

}  // namespace
