// Object texts many times the size of the writer's buffer, formatted in
// memory and written to a file: every DMP line, HEX record and PBF line
// must come out whole and in order, and a PBF header of any length (a long
// program name) must stay whole. The expected texts are built here from
// the format rules with snprintf.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "objects/object_file.h"
#include "support/run_program.h"

namespace {

using kestrive::format_object;
using kestrive::ObjectFormat;
using kestrive::ObjectLayout;
using namespace kestrive::testing;
using Bytes = std::vector<std::uint8_t>;

// Lines of 8 bytes: "AAAA : " and "XX " per byte, ": " and the low byte of
// the sum; Ctrl-Z at the end.
std::string dmp_of(const Bytes& image, unsigned load) {
    std::string text;
    for (std::size_t start = 0; start < image.size(); start += 8) {
        text += format("%04X : ", (load + start) & 0xFFFF);
        unsigned sum = 0;
        for (std::size_t k = start; k < start + 8 && k < image.size(); ++k) {
            text += format("%02X ", image[k]);
            sum += image[k];
        }
        text += format(": %02X\r\n", sum & 0xFF);
    }
    return text + "\x1A";
}

// Records of 16 bytes: count, address, type 00, data, two's complement of
// the byte sum; the end record; Ctrl-Z.
std::string hex_of(const Bytes& image, unsigned load) {
    std::string text;
    for (std::size_t start = 0; start < image.size(); start += 16) {
        const unsigned address = (load + start) & 0xFFFF;
        const std::size_t count = std::min<std::size_t>(16, image.size() - start);
        unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF);
        text += format(":%02X%04X00", static_cast<unsigned>(count), address);
        for (std::size_t k = start; k < start + count; ++k) {
            text += format("%02X", image[k]);
            sum += image[k];
        }
        text += format("%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
    return text + ":00000001FF\r\n\x1A";
}

// "NAME,load,end,exec" in decimal, then lines of 120 bytes of two digits
// each with a comma and the decimal sum; Ctrl-Z.
std::string pbf_of(const Bytes& image, const ObjectLayout& layout, const std::string& name) {
    std::string text = name + format(",%u,%u,%u\r\n", layout.load_address, (layout.location_counter - 1u) & 0xFFFF,
                                     layout.exec_address);
    for (std::size_t start = 0; start < image.size(); start += 120) {
        unsigned sum = 0;
        for (std::size_t k = start; k < start + 120 && k < image.size(); ++k) {
            text += format("%02X", image[k]);
            sum += image[k];
        }
        text += format(",%u\r\n", sum);
    }
    return text + "\x1A";
}

Bytes pattern(std::size_t size) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 37 + i / 251) & 0xFF);
    return image;
}

TEST(ObjectText, LargeImagesInMemory) {
    // Sizes around whole lines, records and PBF lines, up to most of the
    // address space.
    for (const std::size_t size : {std::size_t{1}, std::size_t{120}, std::size_t{241}, std::size_t{20001},
                                   std::size_t{65024}}) {
        SCOPED_TRACE(size);
        const Bytes image = pattern(size);
        ObjectLayout layout;
        layout.load_address = 0x0100;
        layout.location_counter = static_cast<std::uint16_t>(0x0100 + size);
        layout.exec_address = 0x0123;
        const std::span<const std::uint8_t> bytes(image.data(), image.size());
        EXPECT_EQ(describe_difference(dmp_of(image, 0x0100), format_object(ObjectFormat::DMP, bytes, layout, "P.EXE")),
                  "");
        EXPECT_EQ(describe_difference(hex_of(image, 0x0100), format_object(ObjectFormat::HEX, bytes, layout, "P.EXE")),
                  "");
        EXPECT_EQ(describe_difference(pbf_of(image, layout, "P.EXE"),
                                      format_object(ObjectFormat::PBF, bytes, layout, "P.EXE")),
                  "");
        const std::string raw = format_object(ObjectFormat::BIN, bytes, layout, "P.EXE");
        EXPECT_EQ(raw, std::string(image.begin(), image.end()));
    }
}

TEST(ObjectText, LongProgramNameStaysWhole) {
    const Bytes image = pattern(300);
    ObjectLayout layout;
    layout.load_address = 0x4000;
    layout.location_counter = 0x4000 + 300;
    for (const std::size_t length : {std::size_t{511}, std::size_t{512}, std::size_t{513}, std::size_t{5000}}) {
        const std::string name = std::string(length - 4, 'N') + ".BIN";
        EXPECT_EQ(describe_difference(pbf_of(image, layout, name),
                                      format_object(ObjectFormat::PBF, std::span<const std::uint8_t>(image), layout, name)),
                  "")
            << length;
    }
}

// The same texts through the object file of a run: an INCBIN block of
// 40,000 bytes at 1000h.
TEST(ObjectText, LargeObjectFiles) {
    const Bytes image = pattern(40000);
    TempDir dir;
    write_file(dir.path() / "blob.bin", std::string(image.begin(), image.end()));
    write_file(dir.path() / "big.asm", "        ORG     $1000\n        INCBIN  (blob.bin)\n");
    ObjectLayout layout;
    layout.load_address = 0x1000;
    layout.location_counter = static_cast<std::uint16_t>(0x1000 + image.size());
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"big.asm"}, "big.dmp", dmp_of(image, 0x1000)},
        {{"big.asm", "/hex"}, "big.hex", hex_of(image, 0x1000)},
        // The program name: the source's name in upper case, .BIN without START.
        {{"big.asm", "/p"}, "big.pbf", pbf_of(image, layout, "BIG.BIN")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = run_kestrive(dir.path(), c.args);
        ASSERT_EQ(run.status, 0) << run.console;
        EXPECT_EQ(describe_difference(c.expected, read_file(dir.path() / c.file)), "");
    }
}

}  // namespace
