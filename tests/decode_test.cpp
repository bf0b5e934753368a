// Decoding one instruction: names of shared opcodes, operands from the
// opcode bits, relative targets at their limits, bytes without a row or cut
// short, label names, and the wrap of memory past FFFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "disasm/decode.h"

namespace {

using kestrive::decode_instruction;
using Bytes = std::vector<std::uint8_t>;

struct Case {
    std::uint16_t address;
    Bytes bytes;
    std::string text;
    std::optional<std::uint16_t> target;
};

TEST(DecodeInstruction, TextsAndTargets) {
    const std::vector<Case> cases = {
        // Relative jumps count from the displacement byte.
        {0x4000, {0x2C, 0xFF}, "JRP $4100", 0x4100},
        {0x4000, {0x2C, 0x00}, "JRP $4001", 0x4001},
        {0x4000, {0x2D, 0xFF}, "JRM $3F02", 0x3F02},
        {0x4000, {0x2D, 0x01}, "JRM $4000", 0x4000},
        {0x4000, {0x29, 0x10}, "JRNZM $3FF1", 0x3FF1},
        {0x4004, {0x2F, 0x02}, "LOOP $4003", 0x4003},
        {0xFF80, {0x28, 0x6F}, "JRNZP $FFF0", 0xFFF0},
        // CAL and LP take their operand from the opcode bits.
        {0x4000, {0xF2, 0x34}, "CAL $1234", 0x1234},
        {0x4000, {0xE0, 0x00}, "CAL $0000", 0x0000},
        {0x4000, {0xFF, 0xFF}, "CAL $1FFF", 0x1FFF},
        {0x4000, {0x80}, "LP $00", std::nullopt},
        {0x4000, {0xBF}, "LP $3F", std::nullopt},
        // Absolute jumps and calls, high byte first; LIDP is no jump.
        {0x4000, {0x78, 0x41, 0x23}, "CALL $4123", 0x4123},
        {0x4000, {0x79, 0x00, 0x00}, "JP $0000", 0x0000},
        {0x4000, {0x7F, 0xFF, 0xFF}, "JPC $FFFF", 0xFFFF},
        {0x4000, {0x10, 0x80, 0x00}, "LIDP $8000", std::nullopt},
        {0x4000, {0x02, 0x9C}, "LIA $9C", std::nullopt},
        // Shared opcodes by their usual names.
        {0x4000, {0x7A, 0x03, 0x41, 0x00}, "PTC $03,$4100", 0x4100},
        {0x4000, {0x69}, "CASE", std::nullopt},
        {0x4000, {0x35}, "DATA", std::nullopt},
        {0x4000, {0x54, 0x99}, "MVMP", std::nullopt},
        {0x4000, {0x56}, "LDPC", std::nullopt},
        {0x4000, {0xD6, 0x80}, "TSID $80", std::nullopt},
        // No row, or cut short: the bytes given.
        {0x4000, {0xD7, 0x00}, "DB $D7", std::nullopt},
        {0x4000, {0x10, 0x80}, "DB $10,$80", std::nullopt},
        {0x4000, {0x7A, 0x03, 0x41}, "DB $7A,$03,$41", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto d = decode_instruction(c.bytes, c.address);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.target, c.target) << c.text;
    }
}

TEST(DecodeInstruction, RowsLengthsAndCompleteness) {
    auto d = decode_instruction(Bytes{0x7A, 0x03, 0x41, 0x00}, 0x4000);
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(d.length, 4);
    EXPECT_EQ(kestrive::OPCODE_TABLE[static_cast<std::size_t>(d.row)].mnemonic, "PTC");
    d = decode_instruction(Bytes{0x10, 0x80}, 0x4000);
    EXPECT_FALSE(d.complete);
    EXPECT_EQ(d.length, 3);
    d = decode_instruction(Bytes{0xD7}, 0x4000);
    EXPECT_FALSE(d.complete);
    EXPECT_EQ(d.row, -1);
    EXPECT_EQ(d.length, 1);
    EXPECT_EQ(decode_instruction(Bytes{}, 0).row, -1);
}

// Exactly the 26 opcodes the CPU has no row for decode without one.
TEST(DecodeInstruction, IllegalOpcodes) {
    const std::vector<int> illegal = {0x16, 0x17, 0x2E, 0x33, 0x36, 0x3C, 0x3D, 0x3E, 0x3F, 0x5C, 0x5E, 0x68, 0x6A,
                                      0x6C, 0x6D, 0x6E, 0x73, 0x76, 0x77, 0xCD, 0xCF, 0xD3, 0xD7, 0xD9, 0xDC, 0xDE};
    for (int b = 0; b < 256; ++b) {
        const Bytes bytes = {static_cast<std::uint8_t>(b), 0x12, 0x34, 0x56};
        const auto d = decode_instruction(bytes, 0x4000);
        const bool is_illegal = std::find(illegal.begin(), illegal.end(), b) != illegal.end();
        EXPECT_EQ(d.row < 0, is_illegal) << "opcode " << b;
        EXPECT_EQ(d.complete, !is_illegal) << "opcode " << b;
    }
}

// The CPU runs these, but no instruction line gives these bytes.
TEST(DecodeInstruction, BytesThatNoLineProduces) {
    struct Row {
        std::uint16_t address;
        Bytes bytes;
        bool reassembles;
    };
    const std::vector<Row> rows = {
        {0x4000, {0x2D, 0x00}, false},  // backward distance 00
        {0x4000, {0x2F, 0x00}, false},  // LOOP with 00
        {0x4000, {0x2D, 0x01}, true},
        {0x0000, {0x2D, 0x01}, true},   // target 0000
        {0x0000, {0x2D, 0x02}, false},  // target below 0000
        {0xFFFD, {0x2C, 0x01}, true},   // target FFFF
        {0xFFFD, {0x2C, 0x02}, false},  // target past FFFF
        {0x4000, {0x2C, 0x00}, true},   // forward distance 00 is made by the encoder
        {0x4000, {0x7A, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const Row& r : rows) {
        const auto d = decode_instruction(r.bytes, r.address);
        EXPECT_EQ(d.reassembles, r.reassembles) << d.text << " at " << r.address;
    }
    EXPECT_EQ(decode_instruction(Bytes{0x2D, 0x00}, 0x4000).text, "JRM $4001");
    EXPECT_EQ(decode_instruction(Bytes{0x2C, 0x02}, 0xFFFD).text, "JRP $0000");
}

TEST(DecodeInstruction, LabelMapNamesJumpTargetsButNotCal) {
    const kestrive::LabelMap names = {{0x4123, "SUB"}, {0x1234, "ROMSUB"}, {0x4100, "BACK"}};
    EXPECT_EQ(decode_instruction(Bytes{0x78, 0x41, 0x23}, 0x4000, &names).text, "CALL SUB");
    EXPECT_EQ(decode_instruction(Bytes{0x7A, 0x02, 0x41, 0x00}, 0x4000, &names).text, "PTC $02,BACK");
    EXPECT_EQ(decode_instruction(Bytes{0xF2, 0x34}, 0x4000, &names).text, "CAL $1234");
    EXPECT_EQ(decode_instruction(Bytes{0x10, 0x41, 0x23}, 0x4000, &names).text, "LIDP $4123");
    EXPECT_EQ(decode_instruction(Bytes{0x79, 0x41, 0x24}, 0x4000, &names).text, "JP $4124");
}

TEST(DecodeInstruction, MemoryWrapsPastFFFF) {
    std::vector<std::uint8_t> memory(0x10000, 0);
    memory[0xFFFF] = 0x78;
    memory[0x0000] = 0x12;
    memory[0x0001] = 0x34;
    const std::span<const std::uint8_t, 0x10000> all(memory.data(), 0x10000);
    const auto d = kestrive::decode_in_memory(all, 0xFFFF);
    EXPECT_EQ(d.text, "CALL $1234");
    EXPECT_TRUE(d.complete);
    memory[0xFFFE] = 0x2C;
    memory[0xFFFF] = 0x05;
    EXPECT_EQ(kestrive::decode_in_memory(all, 0xFFFE).text, "JRP $0004");
}

}  // namespace
