// The nesting limit of IF blocks: 254 open blocks are accepted, a 255th IF
// is refused with 24, also when it stands in a skipped region.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

using namespace kestrive::testing;

namespace {

std::string blanks(std::size_t count) { return std::string(count, ' '); }

std::string repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

TEST(CondNesting, TwoHundredFiftyFourOpenBlocksAreAccepted) {
    TempDir dir;
    // Line 1 ORG, lines 2-255 the IFs, line 256 the DB, lines 257-510 the ENDIFs.
    write_file(dir.path() / "prog.asm", "        ORG     $4000\n" + repeat("        IF      1\n", 254) +
                                            "        DB      7\n" + repeat("        ENDIF\n", 254));
    RunResult result = run_kestrive(dir.path(), {"prog.asm", "/b"});

    EXPECT_EQ(0, result.status);
    EXPECT_EQ(
        "KESTRIVE Rev 0.05\nInput : prog.asm \n PASS 1 END \n PASS 2 END\n"
        "ASSEMBLY COMPLETE, NO ERRORS FOUND\n",
        result.console);
    EXPECT_EQ(std::string("\x07", 1), read_file(dir.path() / "prog.bin"));
    std::string listing = read_file(dir.path() / "prog.lst");
    // Number and address, then the byte field (17), then the empty label field (13).
    EXPECT_NE(std::string::npos,
              listing.find("\r\n00256:4000  07" + blanks(6 + 2 + 7 + 13) + "DB      7\r\n"));
    EXPECT_NE(std::string::npos, listing.find("\r\n00510:4001  " + blanks(17 + 13) + "ENDIF   \r\n"));
    EXPECT_NE(std::string::npos, listing.find("\r\n00511:4001  " + blanks(17) + "\r\n"));
}

TEST(CondNesting, TheTwoHundredFiftyFifthIfIsRefused) {
    // An outer IF 0 and 254 nested IF 1 lines: the last one opens the 255th
    // block. The limit counts blocks in skipped regions too.
    TempDir dir;
    write_file(dir.path() / "prog.asm", "        IF      0\n" + repeat("        IF      1\n", 254) +
                                            repeat("        ENDIF\n", 255));
    RunResult result = run_kestrive(dir.path(), {"prog.asm", "/b"});

    EXPECT_EQ(1, result.status);
    // The console form of the failing line has a byte field of 16 blanks,
    // the listing one of 17.
    EXPECT_EQ("KESTRIVE Rev 0.05\nInput : prog.asm \n"
              "00255:0000  " + blanks(16 + 13) + "IF      1\n"
              "LINE:255 ERROR CODE:024 Illegal [if] - [endif]\n",
              result.console);
    EXPECT_EQ("00255:0000  " + blanks(17 + 13) + "IF      1\r\n"
              "LINE:255 ERROR CODE:024 Illegal [if] - [endif]\r\n",
              read_file(dir.path() / "prog.lst"));
    EXPECT_EQ("prog.asm:255: error 024: Illegal [if] - [endif]: more than 254 IF blocks open at once\n",
              result.errors);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prog.bin"));
}

}  // namespace
