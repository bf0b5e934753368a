// Operand encoding at the edges of every operand kind, and the checks made
// on instruction lines, run end to end: each case is a small source
// assembled with /b; a good case is checked by its object bytes, a failing
// one by the exact console report and the absence of an object file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using namespace kestrive::testing;

struct EncoderCase {
    const char* name;
    const char* body;  // the source after its first (comment) line
    std::vector<std::uint8_t> bytes;  // the object of a good case
    // A failing case: the 1-based line, the code, whether pass 1 got through
    // (the report then follows " PASS 1 END "), and the failing line as the
    // console echoes it.
    int error_line = 0;
    int error_code = 0;
    bool in_pass2 = false;
    const char* echo = "";
};

void PrintTo(const EncoderCase& c, std::ostream* os) { *os << c.name; }

EncoderCase good(const char* name, const char* body, std::vector<std::uint8_t> bytes) {
    return {name, body, std::move(bytes)};
}

EncoderCase bad(const char* name, const char* body, int line, int code, bool in_pass2, const char* echo) {
    return {name, body, {}, line, code, in_pass2, echo};
}

const std::map<int, std::string> MESSAGES = {
    {9, "Illegal Operand"},     {15, "Undefined LABEL"},         {17, "Operation Type Mismatch"},
    {18, "Operand Range Over"}, {22, "Execute Address Illegal"}, {23, "Could Not Calculate"},
};

const std::vector<EncoderCase> CASES = {
    // Kind 2, one byte 0 to 255; a second operand is evaluated but not used.
    good("imm8_largest", " ORG $4000\n LIA 255\n", {0x02, 0xFF}),
    good("imm8_second_operand_unused", " ORG $4000\n LIA 5,6\n", {0x02, 0x05}),
    bad("imm8_256", " ORG $4000\n LIA 256\n", 3, 18, true,
        "00003:4000  0200                   LIA     256"),
    bad("imm8_minus_one", " ORG $4000\n LIA -1\n", 3, 18, true,
        "00003:4000  0200                   LIA     -1"),
    bad("imm8_missing", " ORG $4000\n LIA\n", 3, 9, true,
        "00003:4000  0200                   LIA     "),

    // Kind 3, any 16-bit value, high byte first.
    good("addr16_extremes", " ORG $4000\n CALL $FFFF\n JP 0\n", {0x78, 0xFF, 0xFF, 0x79, 0x00, 0x00}),
    bad("addr16_missing", " ORG $4000\n JP\n", 3, 9, true,
        "00003:4000  790000                 JP      "),

    // Kind 4: target 1 to 256 bytes above the opcode; distance from A + 1.
    good("rel_plus_reach", " ORG $4000\n JRP $4001\n JRP $4102\n", {0x2C, 0x00, 0x2C, 0xFF}),
    good("rel_plus_high_memory", " ORG $FF80\n JRNZP $FFF0\n", {0x28, 0x6F}),
    bad("rel_plus_257_ahead", " ORG $4000\n JRP $4101\n", 3, 18, true,
        "00003:4000  2C00                   JRP     $4101"),
    bad("rel_plus_to_itself", " ORG $4000\n JRP $4000\n", 3, 18, true,
        "00003:4000  2C00                   JRP     $4000"),
    bad("rel_plus_does_not_wrap", " ORG $FFFE\n JRP 0\n", 3, 18, true,
        "00003:FFFE  2C00                   JRP     0"),
    bad("rel_plus_missing", " ORG $4000\n JRP\n", 3, 9, true,
        "00003:4000  2C00                   JRP     "),

    // Kind 5: target 0 to 254 bytes at or below the opcode.
    good("rel_minus_reach", " ORG $4000\n JRM $4000\n JRM $3F04\n", {0x2D, 0x01, 0x2D, 0xFF}),
    good("loop_farthest", " ORG $4000\n LOOP $3F02\n", {0x2F, 0xFF}),
    good("rel_minus_low_memory", " ORG $50\n JRNZM $10\n", {0x29, 0x41}),
    bad("rel_minus_255_back", " ORG $4000\n JRM $3F01\n", 3, 18, true,
        "00003:4000  2D00                   JRM     $3F01"),
    bad("loop_255_back", " ORG $4000\n LOOP $3F01\n", 3, 18, true,
        "00003:4000  2F00                   LOOP    $3F01"),
    bad("rel_minus_ahead", " ORG $4000\n JRM $4001\n", 3, 18, true,
        "00003:4000  2D00                   JRM     $4001"),
    bad("rel_minus_does_not_wrap", " ORG $10\n JRM $FFF0\n", 3, 18, true,
        "00003:0010  2D00                   JRM     $FFF0"),
    bad("rel_minus_missing", " ORG $4000\n JRM\n", 3, 9, true,
        "00003:4000  2D00                   JRM     "),

    // Kind 6, LP: 0 to 63 ORed into the opcode.
    good("lp_largest", " ORG $4000\n LP 63\n", {0xBF}),
    bad("lp_64", " ORG $4000\n LP 64\n", 3, 18, true,
        "00003:4000  80                     LP      64"),
    bad("lp_missing", " ORG $4000\n LP\n", 3, 9, true,
        "00003:4000  80                     LP      "),

    // Kind 7, CAL: 13 bits, the high 5 ORed into the opcode.
    good("cal_largest", " ORG $4000\n CAL $1FFF\n", {0xFF, 0xFF}),
    good("cal_splits_value", " ORG $4000\n CAL $1234\n", {0xF2, 0x34}),
    bad("cal_2000", " ORG $4000\n CAL $2000\n", 3, 18, true,
        "00003:4000  E000                   CAL     $2000"),
    bad("cal_missing", " ORG $4000\n CAL\n", 3, 9, true,
        "00003:4000  E000                   CAL     "),

    // Kind 8: a byte (high byte dropped, no range test) and a 16-bit value.
    // $1234 keeps 34: neither 12 nor 12 OR 34 (36).
    good("imm8_addr16", " ORG $4000\n PTC 3,$1234\n PTC $1234,$5678\n",
         {0x7A, 0x03, 0x12, 0x34, 0x7A, 0x34, 0x56, 0x78}),
    bad("imm8_addr16_one_operand", " ORG $4000\n PTC 3\n", 3, 9, true,
        "00003:4000  7A000000               PTC     3"),

    // Kinds 1 and 9 take no operand field.
    good("no_operand", " ORG $4000\n RTN\n CASE\n", {0x37, 0x69}),
    bad("no_operand_given_one", " ORG $4000\n RTN 9\n", 3, 9, true,
        "00003:4000  37                     RTN     9"),
    bad("no_operand_alt_given_one", " ORG $4000\n CASE 1\n", 3, 9, true,
        "00003:4000  69                     CASE    1"),

    // START may not name an address below the load address; before the
    // first ORG the load address is still 0.
    good("start_at_load_address", " ORG $4000\n START $4000\n RTN\n", {0x37}),
    good("start_before_first_org", " START $3FFF\n ORG $4000\n RTN\n", {0x37}),
    bad("start_below_load_address", " ORG $4000\n START $3FFF\n", 3, 22, true,
        "00003:4000                               START   $3FFF"),

    // Instructions are not held to the address overflow rule.
    good("instruction_wraps_past_ffff", " ORG $FFFF\n LIA 1\n", {0x02, 0x01}),

    // Operand evaluation on instruction lines: an undefined symbol fails in
    // pass 2 before any byte is made; a refused operand fails in pass 1; the
    // second operand is evaluated; an unknown mnemonic outranks its operand.
    bad("undefined_symbol_in_pass2", " ORG $4000\n LIA UNDEF\n", 3, 15, true,
        "00003:4000  0000                   LIA     UNDEF"),
    bad("refused_operand_in_pass1", " ORG $4000\n LIA 5+\n", 3, 9, false,
        "00003:4000  0000                   LIA     5+"),
    bad("second_operand_evaluated", " ORG $4000\n LP 5,1/0\n", 3, 23, false,
        "00003:4000  00                     LP      5,1/0"),
    bad("unknown_mnemonic_outranks_operand", " ORG $4000\n XYZ 5+\n", 3, 17, false,
        "00003:4000                               XYZ     5+"),
};

class EncoderCases : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderCases, Assemble) {
    const EncoderCase& c = GetParam();
    TempDir dir;
    write_file(dir.path() / "prog.asm", std::string("; encoder case ") + c.name + "\n" + c.body);
    RunResult result = run_kestrive(dir.path(), {"prog.asm", "/b"});

    std::string expected = "KESTRIVE Rev 0.05\nInput : prog.asm \n";
    const bool object_expected = c.error_code == 0;
    if (object_expected) {
        expected += " PASS 1 END \n PASS 2 END\nASSEMBLY COMPLETE, NO ERRORS FOUND\n";
    } else {
        if (c.in_pass2) expected += " PASS 1 END \n";
        char error_line[96];
        std::snprintf(error_line, sizeof error_line, "LINE:%d ERROR CODE:%03d %s\n", c.error_line, c.error_code,
                      MESSAGES.at(c.error_code).c_str());
        expected += std::string(c.echo) + "\n" + error_line;
    }
    EXPECT_EQ(result.console, expected) << describe_difference(expected, result.console);
    EXPECT_EQ(result.status, object_expected ? 0 : 1);

    const auto object_path = dir.path() / "prog.bin";
    if (object_expected) {
        ASSERT_TRUE(std::filesystem::exists(object_path));
        EXPECT_EQ(read_file(object_path), std::string(c.bytes.begin(), c.bytes.end()));
    } else {
        EXPECT_FALSE(std::filesystem::exists(object_path));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EncoderCases, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<EncoderCase>& info) { return std::string(info.param.name); });

}  // namespace
