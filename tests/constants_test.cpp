// Constant parsing: the four written forms (character, binary, hexadecimal
// with its prefixes, decimal), which form a text's opening selects, the
// range test on the full digit value, and the failure codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "symbols/constants.h"

namespace {

using kestrive::parse_constant;
using kestrive::Status;

struct ConstantCase {
    std::string text;
    Status code;
    std::uint16_t value;  // meaningful when code is 0
};

ConstantCase ok(std::string text, std::uint16_t value) { return {std::move(text), 0, value}; }
ConstantCase fails(std::string text, Status code) { return {std::move(text), code, 0}; }

TEST(ConstantParse, Table) {
    const std::vector<ConstantCase> cases = {
        // Character constants: one character, or two with the first high.
        ok("'A'", 65),
        ok("\"A\"", 65),
        ok("'AB'", 16706),
        ok("\"AB\"", 16706),
        ok("' '", 32),
        ok("'''", 39),
        ok("\"\"\"", 34),
        ok("'\"'", 34),
        ok("''''", 39 * 256 + 39),
        ok("'+'", 43),
        ok("'\xC8'", 200),
        ok("'\xFF\x80'", 0xFF80),
        ok("'\x80\xFF'", 0x80FF),
        fails("''", 9),
        fails("'ABC'", 9),
        fails("'A\"", 9),
        fails("\"A'", 9),
        fails("'A", 9),
        // Binary.
        ok("&B1010", 10),
        ok("&b11", 3),
        ok("&B1", 1),
        ok("&B", 0),
        ok("&b", 0),
        ok("&B1111111111111111", 65535),
        ok("&B00000000000000001111111111111111", 65535),
        fails("&B11111111111111111", 18),
        fails("&B102", 9),
        fails("&B1F", 9),
        // Hexadecimal, all prefixes.
        ok("&H1F", 31),
        ok("&h1F", 31),
        ok("&1F", 31),
        ok("$1F", 31),
        ok("$H1F", 31),
        ok("$h1f", 31),
        ok("&x1F", 31),
        ok("&X1F", 31),
        ok("$x1F", 31),
        ok("0x1F", 31),
        ok("0X1F", 31),
        ok("&HFF", 255),
        ok("$FF", 255),
        ok("&FF", 255),
        ok("0xFF", 255),
        ok("$ff", 255),
        ok("&Hab", 171),
        ok("$B1", 177),
        ok("&HB1", 177),
        ok("$B", 11),
        ok("&XB", 11),
        // The second character is no prefix letter, so the prefix is "&".
        ok("&0B1", 0xB1),
        ok("&H0000FFFF", 65535),
        ok("$0", 0),
        fails("&H10000", 18),
        fails("&H100000000", 18),  // 2^32 must not wrap to 0
        fails("&", 9),
        fails("&H", 9),
        fails("$", 9),
        fails("$H", 9),
        fails("0x", 9),
        fails("0X", 9),
        fails("&HG", 9),
        fails("$1G", 9),
        fails("0x1g", 9),
        fails("0xx1", 9),
        fails("&hh1", 9),
        // A digit is judged against the base of its form.
        fails("&B1a", 9),
        fails("9a", 9),
        fails("1F", 9),
        fails("$\xFF", 9),
        fails("&X", 9),
        fails("$X", 9),
        fails("$0x1", 9),
        ok("0x0", 0),
        ok("&b0101", 5),
        ok("0X00ff", 255),
        fails("&h10000", 18),
        fails("$" + std::string(255, 'F'), 18),
        ok("$" + std::string(252, '0') + "ABC", 0xABC),
        // Decimal; only "0x" and "0X" open a number after a zero.
        ok("0", 0),
        ok("100", 100),
        ok("0100", 100),
        ok("007", 7),
        ok("65535", 65535),
        ok(std::string(200, '0') + "9", 9),
        fails("65536", 18),
        fails("99999", 18),
        fails("4294967296", 18),  // 2^32
        fails("4294967297", 18),  // 2^32 + 1
        fails("100000000000000000000", 18),
        fails("0h12", 9),
        fails("0b101", 9),
        fails("12A", 9),
        fails(" 1", 9),
        fails("1 ", 9),
        // Signs belong to expressions, names to the symbol table.
        fails("-1", 9),
        fails("+1", 9),
        fails("LOOP", 9),
        fails("H10", 9),
        fails("", 9),
        // Length: 256 characters are read, 257 are too long whatever they are.
        ok(std::string(255, '0') + "7", 7),
        fails(std::string(256, '0') + "7", 4),
        fails("'" + std::string(255, 'A') + "'", 4),
        fails(std::string(257, 'X'), 4),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        std::uint16_t value = 0xBEEF;
        EXPECT_EQ(parse_constant(c.text, value), c.code);
        if (c.code == 0) {
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, 0xBEEF) << "the result must stay unwritten on failure";
        }
    }
}

}  // namespace
