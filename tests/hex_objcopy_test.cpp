// Cross-check of the Intel HEX object with GNU objcopy: the same source is
// assembled once with /hex and once with /b, objcopy turns the .hex into raw
// bytes, and these must equal the .bin byte for byte. This catches record
// addresses, counts and checksums that a reader other than our own rejects
// or places elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using namespace kestrive::testing;

bool objcopy_available() { return std::system("command -v objcopy >/dev/null 2>&1") == 0; }

struct HexCase {
    const char* what;
    const char* source;
    std::size_t size;                                  // bytes of the object, worked out from the source
    std::vector<std::pair<std::size_t, unsigned char>> probes;  // a few bytes at known offsets
};

TEST(HexObjcopy, IntelHexReadsBackAsTheRawImage) {
    if (!objcopy_available()) GTEST_SKIP() << "objcopy is not on PATH (it comes with binutils)";

    const HexCase cases[] = {
        {"gaps of DS and ORG inside several records",
         "; object bytes with gaps, for the Intel HEX cross-check\n"
         "        ORG     $2000\n"
         "BEGIN:  LIA     $5A\n"
         "        DB      \"HELLO, WORLD\",0\n"
         "        DS      20\n"
         "        DW      $1234,$ABCD\n"
         "        ORG     $2040\n"
         "        CALL    BEGIN\n"
         "        DB      1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n",
         // LIA 2 + DB 13 + DS 20 + DW 4 = 27h bytes, gap to 40h, CALL 3 + DB 17
         0x54,
         {{0x00, 0x02}, {0x01, 0x5A}, {0x02, 'H'}, {0x0E, 0x00}, {0x23, 0x12}, {0x26, 0xCD},
          {0x27, 0x00}, {0x40, 0x78}, {0x41, 0x20}, {0x42, 0x00}, {0x53, 17}}},
        {"data ending at FFFFh, starting with reserved zeros",
         "; data up to FFFFh, starting with reserved zeros\n"
         "        ORG     $FFE0\n"
         "        DS      16\n"
         "        DB      $F0,$F1,$F2,$F3,$F4,$F5,$F6,$F7,$F8,$F9,$FA,$FB,$FC,$FD,$FE,$FF\n",
         32,
         {{0x00, 0x00}, {0x0F, 0x00}, {0x10, 0xF0}, {0x1F, 0xFF}}},
    };

    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.path() / "prog.asm", c.source);

        RunResult hex_run = run_kestrive(dir.path(), {"prog.asm", "/hex"});
        ASSERT_EQ(0, hex_run.status) << hex_run.console;
        RunResult bin_run = run_kestrive(dir.path(), {"prog.asm", "/b"});
        ASSERT_EQ(0, bin_run.status) << bin_run.console;

        const std::string command = "cd '" + dir.path().string() + "' && objcopy -I ihex -O binary prog.hex out.bin";
        ASSERT_EQ(0, std::system(command.c_str())) << "objcopy refused prog.hex:\n" << read_file(dir.path() / "prog.hex");

        const std::string bin = read_file(dir.path() / "prog.bin");
        const std::string from_hex = read_file(dir.path() / "out.bin");
        ASSERT_EQ(c.size, bin.size());
        EXPECT_TRUE(bin == from_hex) << "objcopy image differs from the .bin (" << from_hex.size() << " bytes vs "
                                     << bin.size() << ")";
        for (const auto& [offset, value] : c.probes) {
            EXPECT_EQ(value, static_cast<unsigned char>(bin[offset])) << "byte at offset " << offset;
        }
    }
}

}  // namespace
