// The instruction table: its structural invariants, and one assembly of
// every mnemonic checked against hand-written bytes and cycle texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "statements/conditional.h"
#include "statements/opcodes.h"
#include "statements/statement.h"
#include "support/run_program.h"

namespace {

using kestrive::CYCLE_TEXT;
using kestrive::OPCODE_TABLE;
using kestrive::OperandKind;
using namespace kestrive::testing;

// Checks the table row by row, then counts the rows of each operand kind, so that a row filed
// under a wrong kind of the same length is still noticed: kinds 2, 4, 5 and 7 all take 2 bytes.
TEST(OpcodeTable, RowsAreWellFormed) {
    ASSERT_EQ(OPCODE_TABLE.size(), 144u);
    // Bytes an instruction of each operand kind occupies, opcode included.
    const std::map<int, int> length_of_kind = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 2},
                                               {6, 1}, {7, 2}, {8, 4}, {9, 1}};
    std::set<std::string> seen;
    std::map<int, int> rows_of_kind;
    for (std::size_t i = 0; i < OPCODE_TABLE.size(); ++i) {
        const auto& row = OPCODE_TABLE[i];
        SCOPED_TRACE("row " + std::to_string(i) + " " + std::string(row.mnemonic));
        EXPECT_GE(row.mnemonic.size(), 1u);
        EXPECT_LE(row.mnemonic.size(), 5u);
        for (char c : row.mnemonic) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
        EXPECT_TRUE(row.mnemonic[0] >= 'A' && row.mnemonic[0] <= 'Z');
        // insert reports false in second for a name already present. Only names must be unique;
        // several rows may share an opcode.
        EXPECT_TRUE(seen.insert(std::string(row.mnemonic)).second) << "duplicate mnemonic";
        if (i > 0) {
            // Equal neighbours are allowed because aliases share an opcode, such as RST, DATA and
            // MVWP at 35h.
            EXPECT_LE(OPCODE_TABLE[i - 1].opcode, row.opcode) << "opcodes must ascend";
        }
        int kind = static_cast<int>(row.operand_kind);
        ASSERT_TRUE(length_of_kind.count(kind)) << "kind " << kind;
        EXPECT_EQ(row.length, length_of_kind.at(kind));
        // The index must fall inside CYCLE_TEXT, whose 28 entries the next test pins.
        EXPECT_LT(row.cycle_index, 28);
        ++rows_of_kind[kind];
    }
    // The counts add up to 144 rows. Multiplied by the lengths above they give 93 + 52 + 21 + 10 +
    // 12 + 1 + 2 + 12 + 2 = 205 bytes, the object size that EveryMnemonicAssembles expects.
    const std::map<int, int> expected_rows = {{1, 93}, {2, 26}, {3, 7}, {4, 5}, {5, 6},
                                              {6, 1},  {7, 1},  {8, 3}, {9, 2}};
    EXPECT_EQ(rows_of_kind, expected_rows);
}

TEST(OpcodeTable, CycleTexts) {
    // Rows refer to these texts by position, so the order counts and repeated texts must stay: "7"
    // stands at 7 and 23, "10" at 10 and 26. Entry 0 is the blank for instructions without a cycle
    // figure.
    const std::vector<std::string> expected = {
        "",     "1",    "2",   "3",    "4",    "5",    "6",   "7",    "8",    "9",
        "10",   "1+4I", "4+3I", "5+I", "5+2I", "5+2J", "5+4I", "5+4J", "12",  "6+n",
        "6+3I", "6+3J", "7+3I", "7",   "7+6I", "7+6J", "10",  "11+4I"};
    ASSERT_EQ(CYCLE_TEXT.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(CYCLE_TEXT[i], expected[i]) << "entry " << i;
}

TEST(OpcodeTable, FindOpcodeMatchesWholeUpperCaseNames) {
    // The result is the row index, not the opcode: PTC below is row 110 but has opcode 7Ah, which
    // is 122. Aliases each find their own row, since the lookup goes by name.
    for (std::size_t i = 0; i < OPCODE_TABLE.size(); ++i)
        EXPECT_EQ(kestrive::find_opcode(OPCODE_TABLE[i].mnemonic), std::optional<std::uint16_t>(i));
    EXPECT_EQ(kestrive::find_opcode("LIA"), std::optional<std::uint16_t>(2));
    EXPECT_EQ(kestrive::find_opcode("PTC"), std::optional<std::uint16_t>(110));
    // The caller upper-cases; prefixes, extensions and non-mnemonics find nothing.
    for (const char* text : {"lia", "JR", "JRPX", "NOP", "CAL1", ""})
        EXPECT_FALSE(kestrive::find_opcode(text).has_value()) << text;
}

// Pseudo instructions and directives are found by their whole upper-case
// name only; a name that shares a prefix, runs on, or is longer than any
// table entry finds nothing.
TEST(OpcodeTable, PseudoOpsAndDirectivesByWholeName) {
    using kestrive::ConditionalCode;
    using kestrive::PseudoOp;
    const std::optional<PseudoOp> none;
    // The last entry is built with an explicit length, so its name is three characters long with a
    // NUL at the end; a lookup that stopped at the NUL would take it for DB. IF and LIA belong to
    // other tables and must not be found here.
    const std::vector<std::pair<std::string, std::optional<PseudoOp>>> pseudo = {
        {"EQU", kestrive::PSEUDO_EQU},     {"ORG", kestrive::PSEUDO_ORG},         {"START", kestrive::PSEUDO_START},
        {"DS", kestrive::PSEUDO_DS},       {"DB", kestrive::PSEUDO_DB},           {"DW", kestrive::PSEUDO_DW},
        {"DL", kestrive::PSEUDO_DL},       {"INCLUDE", kestrive::PSEUDO_INCLUDE}, {"INCBIN", kestrive::PSEUDO_INCBIN},
        {"LIST", kestrive::PSEUDO_LIST},   {"NOLIST", kestrive::PSEUDO_NOLIST},   {"EJECT", kestrive::PSEUDO_EJECT},
        {"equ", none},                     {"EQ", none},                          {"EQUU", none},
        {"INCLUDES", none},                {"INCLUDEXY", none},                   {"D", none},
        {"", none},                        {"IF", none},                          {"LIA", none},
        {std::string("DB\0", 3), none},
    };
    for (const auto& [name, code] : pseudo) EXPECT_EQ(kestrive::find_pseudo_op(name), code) << name;
    const std::optional<ConditionalCode> no_directive;
    const std::vector<std::pair<std::string, std::optional<ConditionalCode>>> conditional = {
        {"IF", kestrive::COND_IF}, {"ELSE", kestrive::COND_ELSE}, {"ENDIF", kestrive::COND_ENDIF},
        {"if", no_directive},      {"I", no_directive},           {"ENDIFS", no_directive},
        {"", no_directive},        {"EQU", no_directive},         {"ELSEENDIF", no_directive},
    };
    for (const auto& [name, code] : conditional) EXPECT_EQ(kestrive::find_conditional(name), code) << name;
}

struct MnemonicCase {
    const char* mnemonic;
    const char* operand;  // empty for none
    // The opcode comes first and words follow high byte first: LIDP $1234 is 10 12 34. A relative
    // jump holds the distance between its own operand byte and the target: JRNZP at 402F has its
    // operand at 4030, and 40CD - 4030 = 9D. LP and CAL put operand bits into the opcode: LP $2A
    // is 80 + 2A = AA, and CAL $0ABC is E0 + 0A = EA, then BC.
    std::vector<std::uint8_t> bytes;
    // The text of the listing's cycle column, empty where the column stays blank, as for HALT.
    const char* cycle;
};

// Every mnemonic in table order, assembled from ORG $4000 on. TOP is the
// first instruction ($4000); FIN is a label after the last one ($40CD), so
// the relative jumps below reach back to $4000 or forward to $40CD.
const std::vector<MnemonicCase> ALL_MNEMONICS = {
    {"LII", "$00", {0x00, 0x00}, "4"},
    {"LIJ", "$01", {0x01, 0x01}, "4"},
    {"LIA", "$FF", {0x02, 0xFF}, "4"},
    {"LIB", "$80", {0x03, 0x80}, "4"},
    {"IX", "", {0x04}, "6"},
    {"DX", "", {0x05}, "6"},
    {"IY", "", {0x06}, "6"},
    {"DY", "", {0x07}, "6"},
    {"MVW", "", {0x08}, "5+2I"},
    {"EXW", "", {0x09}, "6+3I"},
    {"MVB", "", {0x0A}, "5+2J"},
    {"EXB", "", {0x0B}, "6+3J"},
    {"ADN", "", {0x0C}, "7+3I"},
    {"SBN", "", {0x0D}, "7+3I"},
    {"ADW", "", {0x0E}, "7+3I"},
    {"SBW", "", {0x0F}, "7+3I"},
    {"LIDP", "$1234", {0x10, 0x12, 0x34}, "8"},
    {"LIDL", "$56", {0x11, 0x56}, "5"},
    {"LIP", "$3F", {0x12, 0x3F}, "4"},
    {"LIQ", "$40", {0x13, 0x40}, "4"},
    {"ADB", "", {0x14}, "5"},
    {"SBB", "", {0x15}, "5"},
    {"MVWD", "", {0x18}, "5+4I"},
    {"EXWD", "", {0x19}, "7+6I"},
    {"MVBD", "", {0x1A}, "5+4J"},
    {"EXBD", "", {0x1B}, "7+6J"},
    {"SRW", "", {0x1C}, "5+I"},
    {"SLW", "", {0x1D}, "5+I"},
    {"FILM", "", {0x1E}, "5+I"},
    {"FILD", "", {0x1F}, "4+3I"},
    {"LDP", "", {0x20}, "2"},
    {"LDQ", "", {0x21}, "2"},
    {"LDR", "", {0x22}, "2"},
    {"CLRA", "", {0x23}, "2"},
    {"IXL", "", {0x24}, "7"},
    {"DXL", "", {0x25}, "7"},
    {"IYS", "", {0x26}, "7"},
    {"DYS", "", {0x27}, "7"},
    {"JRNZP", "FIN", {0x28, 0x9D}, "7"},
    {"JRNZM", "TOP", {0x29, 0x32}, "7"},
    {"JRNCP", "FIN", {0x2A, 0x99}, "7"},
    {"JRNCM", "TOP", {0x2B, 0x36}, "7"},
    {"JRP", "FIN", {0x2C, 0x95}, "7"},
    {"JRM", "TOP", {0x2D, 0x3A}, "7"},
    {"LOOP", "TOP", {0x2F, 0x3C}, "10"},
    {"STP", "", {0x30}, "2"},
    {"STQ", "", {0x31}, "2"},
    {"STR", "", {0x32}, "2"},
    {"PUSH", "", {0x34}, "3"},
    {"RST", "", {0x35}, "11+4I"},
    {"DATA", "", {0x35}, "11+4I"},
    {"MVWP", "", {0x35}, "11+4I"},
    {"RTN", "", {0x37}, "4"},
    {"JRZP", "FIN", {0x38, 0x87}, "7"},
    {"JRZM", "TOP", {0x39, 0x48}, "7"},
    {"JRCP", "FIN", {0x3A, 0x83}, "7"},
    {"JRCM", "TOP", {0x3B, 0x4C}, "7"},
    {"INCI", "", {0x40}, "4"},
    {"DECI", "", {0x41}, "4"},
    {"INCA", "", {0x42}, "4"},
    {"DECA", "", {0x43}, "4"},
    {"ADM", "", {0x44}, "3"},
    {"SBM", "", {0x45}, "3"},
    {"ANMA", "", {0x46}, "3"},
    {"ORMA", "", {0x47}, "3"},
    {"INCK", "", {0x48}, "4"},
    {"DECK", "", {0x49}, "4"},
    {"INCM", "", {0x4A}, "4"},
    {"DECM", "", {0x4B}, "4"},
    {"INA", "", {0x4C}, "2"},
    {"NOPW", "", {0x4D}, "2"},
    {"WAIT", "10", {0x4E, 0x0A}, "6+n"},
    {"CUP", "", {0x4F}, "1+4I"},
    {"INCP", "", {0x50}, "2"},
    {"DECP", "", {0x51}, "2"},
    {"STD", "", {0x52}, "2"},
    {"MVDM", "", {0x53}, "3"},
    {"READM", "", {0x54}, "3"},
    {"MVMP", "", {0x54}, "3"},
    {"MVMD", "", {0x55}, "3"},
    {"READ", "", {0x56}, "3"},
    {"LDPC", "", {0x56}, "3"},
    {"LDD", "", {0x57}, "3"},
    {"SWP", "", {0x58}, "2"},
    {"LDM", "", {0x59}, "2"},
    {"SL", "", {0x5A}, "2"},
    {"POP", "", {0x5B}, "2"},
    {"OUTA", "", {0x5D}, "3"},
    {"OUTF", "", {0x5F}, "3"},
    {"ANIM", "$0F", {0x60, 0x0F}, "4"},
    {"ORIM", "$F0", {0x61, 0xF0}, "4"},
    {"TSIM", "1", {0x62, 0x01}, "4"},
    {"CPIM", "2", {0x63, 0x02}, "4"},
    {"ANIA", "$41", {0x64, 0x41}, "4"},
    {"ORIA", "3", {0x65, 0x03}, "4"},
    {"TSIA", "4", {0x66, 0x04}, "4"},
    {"CPIA", "5", {0x67, 0x05}, "4"},
    {"CASE", "", {0x69}, ""},
    {"CASE2", "", {0x69}, ""},
    {"TEST", "6", {0x6B, 0x06}, "4"},
    {"CDN", "", {0x6F}, "1+4I"},
    {"ADIM", "7", {0x70, 0x07}, "4"},
    {"SBIM", "8", {0x71, 0x08}, "4"},
    {"LIIH", "9", {0x72, 0x09}, "2"},
    {"ADIA", "10", {0x74, 0x0A}, "4"},
    {"SBIA", "11", {0x75, 0x0B}, "4"},
    {"CALL", "$ABCD", {0x78, 0xAB, 0xCD}, "8"},
    {"JP", "$4000", {0x79, 0x40, 0x00}, "6"},
    {"CASE1", "1,$2345", {0x7A, 0x01, 0x23, 0x45}, ""},
    {"SET", "2,$3456", {0x7A, 0x02, 0x34, 0x56}, ""},
    {"PTC", "$1FF,$1234", {0x7A, 0xFF, 0x12, 0x34}, ""},
    {"HALT", "", {0x7B}, ""},
    {"JPNZ", "$0102", {0x7C, 0x01, 0x02}, "6"},
    {"JPNC", "$0304", {0x7D, 0x03, 0x04}, "6"},
    {"JPZ", "$0506", {0x7E, 0x05, 0x06}, "6"},
    {"JPC", "$0708", {0x7F, 0x07, 0x08}, "6"},
    {"LP", "$2A", {0xAA}, "2"},
    {"INCJ", "", {0xC0}, "4"},
    {"DECJ", "", {0xC1}, "4"},
    {"INCB", "", {0xC2}, "4"},
    {"DECB", "", {0xC3}, "4"},
    {"ADCM", "", {0xC4}, "3"},
    {"SBCM", "", {0xC5}, "3"},
    {"TSMA", "", {0xC6}, "3"},
    {"CPMA", "", {0xC7}, "3"},
    {"INCL", "", {0xC8}, "4"},
    {"DECL", "", {0xC9}, "4"},
    {"INCN", "", {0xCA}, "4"},
    {"DECN", "", {0xCB}, "4"},
    {"INB", "", {0xCC}, "2"},
    {"NOPT", "", {0xCE}, "3"},
    {"SC", "", {0xD0}, "2"},
    {"RC", "", {0xD1}, "2"},
    {"SR", "", {0xD2}, "2"},
    {"ANID", "$11", {0xD4, 0x11}, "6"},
    {"ORID", "$22", {0xD5, 0x22}, "6"},
    {"TSID", "$33", {0xD6, 0x33}, "6"},
    {"CPID", "$44", {0xD6, 0x44}, "6"},
    {"LEAVE", "", {0xD8}, "2"},
    {"EXAB", "", {0xDA}, "3"},
    {"EXAM", "", {0xDB}, "3"},
    {"OUTB", "", {0xDD}, "2"},
    {"OUTC", "", {0xDF}, "2"},
    {"CAL", "$0ABC", {0xEA, 0xBC}, "7"},
};

// Renders the listing's byte cells: four cells of two characters without gaps, since the longest
// instruction takes 4 bytes. Missing bytes become blanks to keep the cycle column in place: CALL
// $ABCD gives 78ABCD and two blanks.
std::string hex_cells(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    char buf[4];
    for (std::size_t k = 0; k < 4; ++k) {
        if (k < bytes.size()) {
            std::snprintf(buf, sizeof buf, "%02X", bytes[k]);
            s += buf;
        } else {
            s += "  ";
        }
    }
    return s;
}

// Builds one source from the table, assembles it in a single run and compares console, object file
// and listing. Since jump operands depend on addresses, one instruction of a wrong length also
// spoils jumps that span it and the addresses after it.
TEST(OpcodeTable, EveryMnemonicAssembles) {
    ASSERT_EQ(ALL_MNEMONICS.size(), 144u);
    std::string source = "; every mnemonic of the instruction set, in table order\r\n ORG $4000\r\n";
    std::vector<std::uint8_t> expected_object;
    for (std::size_t i = 0; i < ALL_MNEMONICS.size(); ++i) {
        const auto& c = ALL_MNEMONICS[i];
        source += i == 0 ? "TOP: " : " ";
        source += c.mnemonic;
        if (*c.operand) source += std::string(" ") + c.operand;
        source += "\r\n";
        expected_object.insert(expected_object.end(), c.bytes.begin(), c.bytes.end());
    }
    // The label stands on its own line and takes the address after the last byte, 4000 + CD =
    // 40CD, the target of the forward jumps.
    source += "FIN:\r\n";
    // 205 is CDh. A change in the length of the hand-written bytes moves FIN, and with it the
    // expected operands of the forward jumps.
    ASSERT_EQ(expected_object.size(), 205u);

    TempDir dir;
    write_file(dir.path() / "all.asm", source);
    RunResult result = run_kestrive(dir.path(), {"all.asm", "/b"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console,
              "KESTRIVE Rev 0.05\nInput : all.asm \n PASS 1 END \n PASS 2 END\n"
              "ASSEMBLY COMPLETE, NO ERRORS FOUND\n");
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "all.bin"));
    std::string object = read_file(dir.path() / "all.bin");
    EXPECT_EQ(object, std::string(expected_object.begin(), expected_object.end()));

    // Each instruction's listing line: number, address, byte cells and the
    // cycle column padded to 7 characters.
    std::string listing = read_file(dir.path() / "all.lst");
    unsigned address = 0x4000;
    for (std::size_t i = 0; i < ALL_MNEMONICS.size(); ++i) {
        const auto& c = ALL_MNEMONICS[i];
        char head[16];
        // Gives for example 00003:4000 and two blanks: 12 characters and the NUL, within the 16 of
        // the buffer.
        std::snprintf(head, sizeof head, "%05zu:%04X  ", i + 3, address);
        std::string cycle = c.cycle;
        // The longest cycle text has 5 characters; one longer than 7 would make the unsigned
        // subtraction wrap and ask for a huge string. For LII the cells are 0000 and four blanks,
        // then come two blanks, then 4 and six blanks.
        std::string expected = std::string(head) + hex_cells(c.bytes) + "  " + cycle +
                               std::string(7 - cycle.size(), ' ');
        // Searches by line number only, the first 6 characters with the colon, anchored to a line
        // start by the preceding line break. A wrong address then shows as a text difference and
        // not as a missing line.
        std::size_t at = listing.find("\r\n" + std::string(head, 6));
        ASSERT_NE(at, std::string::npos) << "no listing line for " << c.mnemonic;
        EXPECT_EQ(listing.substr(at + 2, expected.size()), expected) << c.mnemonic;
        address += static_cast<unsigned>(c.bytes.size());
    }
}

}  // namespace

namespace {

// Reading machine code back: the 26 bytes that no row has, the row of each
// shared opcode, and LP and CAL spread over their opcode ranges.
TEST(OpcodeTable, EveryByteDecodesToItsRow) {
    // The number of these bytes fits the table: the 144 rows have 136 distinct opcodes, and LP and
    // CAL take 64 and 32 bytes instead of one each, so 134 + 96 = 230 bytes decode and 26 remain.
    const std::set<int> illegal = {0x16, 0x17, 0x2E, 0x33, 0x36, 0x3C, 0x3D, 0x3E, 0x3F, 0x5C, 0x5E, 0x68, 0x6A,
                                   0x6C, 0x6D, 0x6E, 0x73, 0x76, 0x77, 0xCD, 0xCF, 0xD3, 0xD7, 0xD9, 0xDC, 0xDE};
    // Where rows share an opcode, the chosen one follows no fixed position in the table: DATA is
    // the second of three, CASE the first of two, PTC the last of three. The entries for LP and
    // CAL test both ends of their ranges.
    const std::map<int, std::string> named = {{0x35, "DATA"}, {0x54, "MVMP"}, {0x56, "LDPC"}, {0x69, "CASE"},
                                              {0x7A, "PTC"},  {0xD6, "TSID"}, {0x80, "LP"},   {0xBF, "LP"},
                                              {0xE0, "CAL"},  {0xFF, "CAL"},  {0xC0, "INCJ"}, {0x00, "LII"}};
    for (int byte = 0; byte < 256; ++byte) {
        const int row = kestrive::OPCODE_ROW_OF_BYTE[static_cast<std::size_t>(byte)];
        if (illegal.count(byte)) {
            EXPECT_EQ(row, -1) << std::hex << byte;
            continue;
        }
        // Stops the test before a negative row is cast to an unsigned index below.
        ASSERT_GE(row, 0) << std::hex << byte;
        const auto& entry = OPCODE_TABLE[static_cast<std::size_t>(row)];
        // LP carries 6 operand bits in its opcode and CAL the upper 5 of its 13, the other 8
        // following in the next byte, so they cover 80 to BF and E0 to FF.
        const int span = entry.operand_kind == OperandKind::OPERAND_LP6     ? 0x40
                         : entry.operand_kind == OperandKind::OPERAND_CAL13 ? 0x20
                                                                            : 1;
        EXPECT_TRUE(byte >= entry.opcode && byte < entry.opcode + span) << std::hex << byte;
        if (auto it = named.find(byte); it != named.end()) {
            EXPECT_EQ(entry.mnemonic, it->second);
        }
    }
}

}  // namespace
