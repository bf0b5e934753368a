// Reading object files back: every format the assembler writes gives back
// its bytes at their addresses; gaps and the wrap past FFFF make runs of
// their own; damaged lines are refused with their line number and fault.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "objects/object_file.h"
#include "objects/object_reader.h"

namespace {

using kestrive::ObjectFormat;
using kestrive::ObjectLayout;
using kestrive::ObjectReadResult;
using kestrive::ObjectSegment;
using kestrive::read_object;
using Bytes = std::vector<std::uint8_t>;

// Writes image as one contiguous object text through the assembler's own writer, so the round trip
// tests the reader against real output and not against hand-made text.
std::string formatted(ObjectFormat format, const Bytes& image, std::uint16_t load, std::uint16_t exec = 0,
                      bool start = false) {
    ObjectLayout layout;
    layout.load_address = load;
    // One past the last byte, cut to 16 bits: an image of 20h bytes at FFF0 leaves the counter at
    // 0010.
    layout.location_counter = static_cast<std::uint16_t>(load + image.size());
    layout.exec_address = exec;
    layout.start_seen = start;
    return kestrive::format_object(format, image, layout, start ? "PROG.EXE" : "PROG.BIN");
}

// The segments a contiguous image at load gives: one run, or two when it
// wraps past FFFF (the part at 0000 first, as segments ascend).
std::vector<ObjectSegment> expected_runs(const Bytes& image, std::uint16_t load) {
    // Bytes that fit from load up to FFFF. With load FFFE and 5 bytes, first is 2, so 3 bytes go
    // to the run at 0000 and 2 to the run at FFFE; with load 0 the room is the full 10000h.
    const std::size_t first = std::min<std::size_t>(image.size(), 0x10000 - load);
    std::vector<ObjectSegment> runs;
    // An image that ends at FFFF or below has first equal to its size and gets no run at 0000; an
    // empty segment there would make the comparison fail.
    if (first < image.size()) runs.push_back({0, Bytes(image.begin() + first, image.end())});
    runs.push_back({load, Bytes(image.begin(), image.begin() + first)});
    return runs;
}

TEST(ObjectReader, WorkedExampleInEveryFormat) {
    const Bytes image = {0x02, 0x41, 0x03, 0x00, 0x13, 0x52, 0x10, 0x80, 0x00, 0x37};
    // The line sum is the low byte only: the first eight bytes add up to 13B, written as 3B.
    const std::string dmp = "4000 : 02 41 03 00 13 52 10 80 : 3B\r\n4008 : 00 37 : 37\r\n\x1A";
    // START, END and EXECUTE are decimal, and END is the last byte (4009), not one past it. The
    // line sum is kept whole: 172h is 370.
    const std::string pbf = "PROG.EXE,16384,16393,16384\r\n02410300135210800037,370\r\n\x1A";
    // The checksum brings the record's sum to a zero low byte: 0A + 40 + 00 + 00 plus the data sum
    // 172h is 1BC, and BC + 44 = 100h.
    const std::string hex = ":0A4000000241030013521080003744\r\n:00000001FF\r\n\x1A";
    const std::vector<ObjectSegment> want = {{0x4000, image}};
    for (const auto& [format, text] : {std::pair{ObjectFormat::DMP, dmp}, std::pair{ObjectFormat::PBF, pbf},
                                       std::pair{ObjectFormat::HEX, hex}}) {
        const ObjectReadResult r = read_object(format, text);
        ASSERT_TRUE(r.ok()) << r.error->message;
        EXPECT_EQ(r.segments, want);
    }
    const ObjectReadResult pbf_read = read_object(ObjectFormat::PBF, pbf);
    EXPECT_EQ(pbf_read.execute_address, 0x4000);
    EXPECT_EQ(pbf_read.program_name, "PROG.EXE");
    const std::string raw(image.begin(), image.end());
    // Raw bytes carry no address, so the caller supplies it as the third argument.
    EXPECT_EQ(read_object(ObjectFormat::BIN, raw, 0x4000).segments, want);
    EXPECT_FALSE(read_object(ObjectFormat::HEX, hex).execute_address.has_value());
}

// Random images at random addresses, also across FFFF, through the writer
// and back: the same bytes at the same addresses.
TEST(ObjectReader, RandomImagesRoundTripThroughEveryFormat) {
    std::mt19937 rng(1212);
    for (int trial = 0; trial < 200; ++trial) {
        // Up to 60 bytes, or up to 700 in each tenth trial, enough for several PBF lines of 120
        // bytes. The 1 + keeps out the empty image, for which expected_runs would give an empty
        // segment.
        const std::size_t size = 1 + rng() % (trial % 10 == 0 ? 700 : 60);
        Bytes image(size);
        for (auto& b : image) b = static_cast<std::uint8_t>(rng());
        // Each seventh trial loads within the last 39 bytes of the address space, so that longer
        // images wrap, or at 0000 when rng() % 40 is 0 and 10000h is cut to 16 bits.
        const auto load = static_cast<std::uint16_t>(trial % 7 == 0 ? 0x10000 - rng() % 40 : rng());
        const std::vector<ObjectSegment> want = expected_runs(image, load);
        for (ObjectFormat format : {ObjectFormat::DMP, ObjectFormat::PBF, ObjectFormat::HEX, ObjectFormat::BIN}) {
            const ObjectReadResult r = read_object(format, formatted(format, image, load), load);
            ASSERT_TRUE(r.ok()) << "format " << int(format) << ": " << r.error->message;
            EXPECT_EQ(r.segments, want) << "format " << int(format) << " load " << load << " size " << size;
        }
    }
}

TEST(ObjectReader, HexRecordsWithGapsGiveOneRunEach) {
    // 2 bytes at 4000, 1 at 4010, 2 at 4002 (touching the first run), end.
    const std::string hex =
        ":02400000AABB59\n"
        ":01401000119E\n"
        ":02400200CCDD13\n"
        ":00000001FF\n";
    const ObjectReadResult r = read_object(ObjectFormat::HEX, hex);
    ASSERT_TRUE(r.ok()) << r.error->message;
    // The record at 4002 continues the run at 4000 although the one at 4010 stands between them in
    // the text: runs are joined and ordered by address, not by file position.
    const std::vector<ObjectSegment> want = {{0x4000, {0xAA, 0xBB, 0xCC, 0xDD}}, {0x4010, {0x11}}};
    EXPECT_EQ(r.segments, want);
}

TEST(ObjectReader, TrailingBlanksAndLowerCaseDigitsAreRead) {
    const ObjectReadResult r = read_object(ObjectFormat::HEX, ":01401000119e  \r\n:00000001ff\t\r\n");
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.segments, (std::vector<ObjectSegment>{{0x4010, {0x11}}}));
}

struct Damage {
    const char* name;
    ObjectFormat format;
    std::string text;
    // Counted from 1; 0 stands for a fault of the whole text, such as a missing end record.
    std::size_t line;
    std::string fault;  // a part of the message
};

TEST(ObjectReader, DamagedInputNamesLineAndFault) {
    const std::vector<Damage> cases = {
        {"hex bad checksum", ObjectFormat::HEX, ":0140100011AF\n:00000001FF\n", 1,
         "bad checksum AF, the record needs 9E"},
        {"hex bad digit", ObjectFormat::HEX, ":01401000119E\n:01401100Z1AE\n:00000001FF\n", 2, "bad hex digit 'Z'"},
        {"hex truncated", ObjectFormat::HEX, ":02400000AABB59\n:0240020\n:00000001FF\n", 2, "odd number"},
        {"hex short record", ObjectFormat::HEX, ":02400000AA\n:00000001FF\n", 1, "truncated record"},
        {"hex cut data", ObjectFormat::HEX, ":02400000AA14\n:00000001FF\n", 1,
         "truncated record: its count is 2 data bytes, the line holds 1"},
        {"hex long record", ObjectFormat::HEX, ":01400000AABB59\n:00000001FF\n", 1,
         "record longer than its count: its count is 1 data bytes, the line holds 2"},
        {"hex record type", ObjectFormat::HEX, ":020000021000EC\n:00000001FF\n", 1, "wrong record type 02"},
        {"hex overlap", ObjectFormat::HEX, ":02400000AABB59\n:0140010011AD\n:00000001FF\n", 2,
         "bytes at $4001 overlap"},
        {"hex no colon", ObjectFormat::HEX, "0140100011AE\n", 1, "must start with ':'"},
        {"hex no end record", ObjectFormat::HEX, ":01401000119E\n", 0, "no end-of-file record"},
        {"hex after end record", ObjectFormat::HEX, ":00000001FF\n:01401000119E\n:00000001FF\n", 2,
         "a record after the end-of-file record"},
        {"dmp bad sum", ObjectFormat::DMP, "4000 : 01 02 : 04\n", 1, "bad line sum 04, the bytes sum to 03"},
        {"dmp bad digit", ObjectFormat::DMP, "4000 : 01 02 : 03\n4002 : 0G : 00\n", 2, "bad hex digit 'G'"},
        {"dmp truncated", ObjectFormat::DMP, "4000 : 01 02\n", 1, "truncated line"},
        {"dmp overlap", ObjectFormat::DMP, "4000 : 01 02 : 03\n4001 : 05 : 05\n", 2, "bytes at $4001 overlap"},
        {"dmp short address", ObjectFormat::DMP, "400 : 01 : 01\n", 1, "four hex digits"},
        {"pbf bad sum", ObjectFormat::PBF, "P.BIN,16384,16385,0\n0102,4\n", 2, "bad line sum 4, the bytes sum to 3"},
        {"pbf bad digit", ObjectFormat::PBF, "P.BIN,16384,16385,0\n01x2,3\n", 2, "bad hex digit 'x'"},
        {"pbf truncated", ObjectFormat::PBF, "P.BIN,16384,16385,0\n0102\n", 2, "truncated line"},
        {"pbf count", ObjectFormat::PBF, "P.BIN,16384,16386,0\n0102,3\n", 1, "the header gives 3 bytes"},
        {"pbf header", ObjectFormat::PBF, "P.BIN,16384\n0102,3\n", 1, "NAME,START,END,EXECUTE"},
        {"pbf odd digits", ObjectFormat::PBF, "P.BIN,16384,16384,0\n010,1\n", 2, "odd number of hex digits"},
    };
    for (const Damage& d : cases) {
        const ObjectReadResult r = read_object(d.format, d.text);
        ASSERT_FALSE(r.ok()) << d.name << " was accepted";
        EXPECT_EQ(r.error->line, d.line) << d.name << ": " << r.error->message;
        EXPECT_NE(r.error->message.find(d.fault), std::string::npos) << d.name << ": " << r.error->message;
        // Bytes from good lines before the fault are dropped too, as in the dmp bad digit case,
        // whose first line is valid.
        EXPECT_TRUE(r.segments.empty()) << d.name;
    }
}

TEST(ObjectReader, ErrorTextNamesFileAndLine) {
    EXPECT_EQ(kestrive::describe_read_error("a.hex", {3, "bad checksum"}), "a.hex: line 3: bad checksum");
    EXPECT_EQ(kestrive::describe_read_error("a.hex", {0, "no end-of-file record"}), "a.hex: no end-of-file record");
}

TEST(ObjectReader, BinLimits) {
    EXPECT_TRUE(read_object(ObjectFormat::BIN, std::string(0xFFFF, '\0'), 0).ok());
    // From address 0 these 65536 bytes would just fill 0000 to FFFF without overlapping, so the
    // size limit itself has to refuse them.
    const ObjectReadResult whole = read_object(ObjectFormat::BIN, std::string(0x10000, '\0'), 0);
    ASSERT_FALSE(whole.ok());
    EXPECT_NE(whole.error->message.find("at most 65535"), std::string::npos);
    // An empty input yields no segment at all, rather than one of length zero at 4000.
    EXPECT_TRUE(read_object(ObjectFormat::BIN, "", 0x4000).segments.empty());
}

TEST(ObjectReader, FormatFromExtension) {
    using kestrive::object_format_of_path;
    // Only the extension of the last path component decides, compared whole and without regard to
    // case: .ih and .ihex do not match, a.hex.txt counts as .txt, and the dot in dir.hex belongs
    // to the directory.
    EXPECT_EQ(object_format_of_path("a.hex"), ObjectFormat::HEX);
    EXPECT_EQ(object_format_of_path("dir.x/A.HeX"), ObjectFormat::HEX);
    EXPECT_EQ(object_format_of_path("a.DMP"), ObjectFormat::DMP);
    EXPECT_EQ(object_format_of_path("a.pbf"), ObjectFormat::PBF);
    EXPECT_EQ(object_format_of_path("a\\b.Bin"), ObjectFormat::BIN);
    // .ihx is the other usual name of Intel HEX files.
    EXPECT_EQ(object_format_of_path("a.ihx"), ObjectFormat::HEX);
    EXPECT_EQ(object_format_of_path("dir/A.IHX"), ObjectFormat::HEX);
    EXPECT_EQ(object_format_of_path("a.ih"), std::nullopt);
    EXPECT_EQ(object_format_of_path("a.ihex"), std::nullopt);
    EXPECT_EQ(object_format_of_path("a.hex.txt"), std::nullopt);
    EXPECT_EQ(object_format_of_path("dir.hex/file"), std::nullopt);
    EXPECT_EQ(object_format_of_path("hex"), std::nullopt);
}

}  // namespace
