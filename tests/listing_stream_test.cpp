// A listing many times larger than the listing writer's buffer: thousands of
// labelled DB lines with a continuation line each, an INCBIN block of
// thousands of DB lines, and a map of thousands of symbols. The buffer is
// written out many times, inside a long INCBIN block and inside the map, and
// the file must still be exactly the listing line after line. The same
// holds for a dump object file several times that buffer's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_program.h"

namespace {

using namespace kestrive::testing;

TEST(ListingStream, LargeListingIsWrittenWhole) {
    constexpr unsigned LABELS = 2500;
    constexpr unsigned BLOB = 20000;
    constexpr unsigned ORIGIN = 0x1000;

    std::string source = "        ORG     $1000\n";
    for (unsigned i = 0; i < LABELS; ++i) source += format("L%04u:  DB      1,2,3,4,5\n", i);
    source += "        INCBIN  (blob.bin)\n";
    std::string blob;
    for (unsigned i = 0; i < BLOB; ++i) blob += static_cast<char>((i * 7 + i / 256) & 0xFF);

    // The listing as its layout describes it: line number and address, up
    // to four byte cells, the cycle field, a label field of 13 and the
    // mnemonic field of 8 characters; the fifth DB byte on a continuation
    // line; every INCBIN byte on DB lines of four.
    std::string listing = "KESTRIVE Rev 0.05 - ASSEMBLY LIST OF [big.asm]\r\n";
    listing += format("00001:%04X%32sORG     $1000\r\n", ORIGIN, "");
    unsigned address = ORIGIN;
    for (unsigned i = 0; i < LABELS; ++i) {
        listing += format("%05u:%04X  01020304%9sL%04u:%7sDB      1,2,3,4,5\r\n", i + 2, address, "", i, "");
        listing += "            05      \r\n";
        address += 5;
    }
    listing += format("%05u:%04X%32sINCBIN  (blob.bin)\r\n", LABELS + 2, address, "");
    for (unsigned k = 0; k < BLOB; k += 4) {
        const auto b = [&](unsigned j) { return static_cast<unsigned char>(blob[k + j]); };
        listing += format("            %02X%02X%02X%02X               DB      $%02X,$%02X,$%02X,$%02X\r\n", b(0), b(1),
                          b(2), b(3), b(0), b(1), b(2), b(3));
    }
    address += BLOB;
    listing += format("%05u:%04X%19s\r\n", LABELS + 3, address, "");
    listing += "\r\nASSEMBLY COMPLETE, NO ERRORS FOUND\r\n";
    listing += "\r\nKESTRIVE Rev 0.05 - MAP LIST OF [big.asm]\r\n";
    listing += " LABEL           : ADDRESS(hex)    LABEL           : ADDRESS(hex)\r\n";
    listing += "------------------------------------------------------------------\r\n";
    for (unsigned i = 0; i < LABELS; ++i) {
        listing += format(" L%04u%11s:   %04Xh", i, "", ORIGIN + 5 * i);
        listing += i % 2 == 0 ? "        " : "\r\n";
    }
    if (LABELS % 2 != 0) listing += "\r\n";
    listing += format("\r\n START ADDRESS   = %04Xh\r\n END ADDRESS     = %04Xh\r\n EXECUTE ADDRESS = 0000h\r\n", ORIGIN,
                      address - 1);
    ASSERT_GT(listing.size(), 8u * 65536u);

    TempDir dir;
    write_file(dir.path() / "big.asm", source);
    write_file(dir.path() / "blob.bin", blob);
    RunResult run = run_kestrive(dir.path(), {"big.asm", "/b"});
    ASSERT_EQ(run.status, 0) << run.console;
    const std::string written = read_file(dir.path() / "big.lst");
    EXPECT_EQ(written.size(), listing.size());
    EXPECT_EQ(describe_difference(listing, written), "");
    const std::string image = read_file(dir.path() / "big.bin");
    ASSERT_EQ(image.size(), LABELS * 5 + BLOB);

    // The dump of the same image: lines of eight bytes with their address
    // and the low byte of their sum, then Ctrl-Z.
    std::string dump;
    for (std::size_t start = 0; start < image.size(); start += 8) {
        dump += format("%04X : ", static_cast<unsigned>(ORIGIN + start));
        unsigned sum = 0;
        for (std::size_t k = start; k < start + 8 && k < image.size(); ++k) {
            const auto b = static_cast<unsigned char>(image[k]);
            dump += format("%02X ", b);
            sum += b;
        }
        dump += format(": %02X\r\n", sum & 0xFF);
    }
    dump += '\x1A';
    ASSERT_GT(dump.size(), 2u * 65536u);
    run = run_kestrive(dir.path(), {"big.asm"});
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(describe_difference(dump, read_file(dir.path() / "big.dmp")), "");
    EXPECT_EQ(describe_difference(listing, read_file(dir.path() / "big.lst")), "");
}

}  // namespace
