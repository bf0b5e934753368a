// The cassette byte stream: two small programs' streams byte for byte, the checksum, the name codes, the checksum positions at every block
// boundary, and the reading of streams of every kind with their faults.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tape/parse.h"
#include "tape/stream.h"

namespace {

using namespace kestrive::tape;
using Bytes = std::vector<std::uint8_t>;

Model model(const char* name) {
    std::string error;
    const std::optional<Model> found = find_model(name, error);
    EXPECT_TRUE(found.has_value()) << name << ": " << error;
    return found.value_or(Model{});
}

Bytes stream_of(const char* model_name, const char* name, std::uint16_t address, const Bytes& program) {
    const Model m = model(model_name);
    return build_stream(m, encode_name(name, m.series).block, address, program).bytes;
}

ParseResult parse(const Bytes& bytes, ParseGoal goal = ParseGoal::MACHINE_CODE) {
    StreamSource source(bytes);
    return parse_tape(source, goal);
}

// Program 12 34 56 at 3800 named "AB", worked out byte by byte for both
// series.
const Bytes NEW_EXAMPLE = {0x76, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x14, 0x5F, 0x1F, 0x00, 0x00, 0x00,
                           0x00, 0x83, 0x00, 0x00, 0x20, 0x0D, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0x33};
const Bytes OLD_EXAMPLE = {0x26, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25, 0x15, 0x5F, 0x21, 0x00, 0x00,
                           0x00, 0x00, 0x83, 0x00, 0x00, 0x20, 0x0D, 0x12, 0x34, 0x56, 0xF0};

TEST(TapeStream, WorkedExamplesByteForByte) {
    for (const char* m : {"1401", "1350", "1262", "1403", "1460"})
        EXPECT_EQ(NEW_EXAMPLE, stream_of(m, "AB", 0x3800, {0x12, 0x34, 0x56})) << m;
    for (const char* m : {"1251", "1245", "1255"})
        EXPECT_EQ(OLD_EXAMPLE, stream_of(m, "AB", 0x3800, {0x12, 0x34, 0x56})) << m;
}

TEST(TapeStream, ChecksumExamples) {
    EXPECT_EQ(0x1F, checksum_of(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0x24, 0x14, 0x5F}));
    EXPECT_EQ(0x0D, checksum_of(std::vector<std::uint8_t>{0, 0, 0, 0, 0x83, 0, 0, 0x20}));
    EXPECT_EQ(0x33, checksum_of(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0xFF}));
    // Only the high nibble's addition carries around: F8 + 9 = 101 -> 02,
    // then + A = 0C; a low nibble that wraps loses its carry.
    EXPECT_EQ(0x0C, checksum_add(0xF8, 0x9A));
    EXPECT_EQ(0x01, checksum_add(0xFE, 0x03));
    EXPECT_EQ(0x00, checksum_add(0xFF, 0x01));
}

TEST(TapeStream, NameBlocks) {
    struct Case {
        const char* name;
        Series series;
        NameBlock block;
    };
    const Case cases[] = {
        {"AB", Series::NEW, {0, 0, 0, 0, 0, 0x24, 0x14, 0x5F}},
        {"AB", Series::OLD, {0, 0, 0, 0, 0, 0x25, 0x15, 0x5F}},
        // Lower case is upper case in the old code; '0' = 40, '.' = 4A,
        // '$' = 18, ' ' = 11.
        {"a0.$ z", Series::OLD, {0, 0xA6, 0x11, 0x81, 0xA4, 0x04, 0x15, 0x5F}},
        {"a-1", Series::NEW, {0, 0, 0, 0, 0x13, 0xD2, 0x16, 0x5F}},
        {"", Series::NEW, {0, 0, 0, 0, 0, 0, 0, 0x5F}},
        // Cut to seven characters.
        {"ABCDEFGH", Series::NEW, {0x74, 0x64, 0x54, 0x44, 0x34, 0x24, 0x14, 0x5F}},
    };
    for (const Case& c : cases) {
        const NameCoding coding = encode_name(c.name, c.series);
        EXPECT_EQ(c.block, coding.block) << c.name;
        EXPECT_EQ(std::string(c.name).size() > 7, coding.cut) << c.name;
        EXPECT_TRUE(coding.uncoded.empty() && coding.refused.empty()) << c.name;
    }
    EXPECT_EQ("A0.$ Z", decode_name(encode_name("a0.$ z", Series::OLD).block, Series::OLD));
    EXPECT_EQ("ABCDEFG", decode_name(encode_name("ABCDEFGH", Series::NEW).block, Series::NEW));
    // The name block of a tape saved on a PC-1251: "A-1" in the old code.
    EXPECT_EQ("A-1", decode_name(Bytes{0, 0, 0, 0, 0x14, 0x63, 0x15, 0x5F}, Series::OLD));
    // A code outside the table reads as "?".
    EXPECT_EQ("?A", decode_name(Bytes{0, 0, 0, 0, 0, 0x15, 0x00 + 0x70, 0x5F}, Series::OLD));

    const NameCoding tilde = encode_name("A~B", Series::OLD);
    EXPECT_EQ("~", tilde.uncoded);
    EXPECT_EQ((NameBlock{0, 0, 0, 0, 0x25, 0x11, 0x15, 0x5F}), tilde.block);
    EXPECT_EQ("\x01", encode_name("A\x01", Series::NEW).refused);
}

TEST(TapeStream, Models) {
    struct Case {
        const char* text;
        Series series;
        Framing body;
    };
    const Case cases[] = {
        {"1251", Series::OLD, FRAMING_19}, {"pc-1245", Series::OLD, FRAMING_19}, {"PC-1401", Series::NEW, FRAMING_13},
        {"1402", Series::NEW, FRAMING_13}, {"1421", Series::NEW, FRAMING_13},    {"1350", Series::NEW, FRAMING_14},
        {"1403H", Series::NEW, FRAMING_14}, {"pc-1403h", Series::NEW, FRAMING_14}, {"1262", Series::NEW, FRAMING_14},
        {"1475", Series::NEW, FRAMING_14},
    };
    for (const Case& c : cases) {
        const Model m = model(c.text);
        EXPECT_EQ(c.series, m.series) << c.text;
        EXPECT_EQ(c.body, m.body_framing) << c.text;
        EXPECT_EQ(c.series == Series::OLD ? FRAMING_19 : FRAMING_16, m.header_framing) << c.text;
    }
    std::string error;
    EXPECT_FALSE(find_model("1248", error));
    EXPECT_NE(std::string::npos, error.find("cannot load machine code")) << error;
    EXPECT_FALSE(find_model("1500", error));
    EXPECT_NE(std::string::npos, error.find("unknown model 1500")) << error;
    EXPECT_FALSE(find_model("", error));
}

// The program bytes 1, 2, 3, ... and where the body's checksums must
// stand, worked out here on their own: new series a sum of each 120 bytes
// alone, but none after the last byte, then FF FF and the sum of the last
// block with the first FF; old series the running sum after every 8
// bytes, started again after 80, then F0.
Bytes expected_body(Series series, std::size_t n) {
    Bytes out;
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        out.push_back(b);
        sum = checksum_add(sum, b);
        if (series == Series::NEW && i % 120 == 0 && i != n) {
            out.push_back(sum);
            sum = 0;
        }
        if (series == Series::OLD && i % 8 == 0) {
            out.push_back(sum);
            if (i % 80 == 0) sum = 0;
        }
    }
    if (series == Series::NEW) {
        out.insert(out.end(), {0xFF, 0xFF, checksum_add(sum, 0xFF)});
    } else {
        out.push_back(0xF0);
    }
    return out;
}

const std::size_t BOUNDARY_LENGTHS[] = {1, 7, 8, 9, 79, 80, 81, 119, 120, 121, 239, 240, 241, 3001};

TEST(TapeStream, BodyChecksumsAtEveryBoundary) {
    for (Series series : {Series::OLD, Series::NEW}) {
        for (std::size_t n : BOUNDARY_LENGTHS) {
            Bytes program(n);
            std::iota(program.begin(), program.end(), std::uint8_t{1});
            const Bytes stream = stream_of(series == Series::OLD ? "1251" : "1350", "P", 0x4000, program);
            const Bytes body(stream.begin() + HEAD_BYTES, stream.end());
            EXPECT_EQ(expected_body(series, n), body) << series_name(series) << " n=" << n;
            EXPECT_EQ(stream_length(series, n), stream.size()) << series_name(series) << " n=" << n;
        }
    }
    // Two boundaries by hand: 121 bytes new series have one sum
    // after byte 120 and end with byte 121, FF, FF and 79 + FF = 2E (79 =
    // byte 121); 81 bytes old series have ten sums, the tenth right after
    // byte 80, then byte 81 and F0.
    Bytes program(121, 0x00);
    program[120] = 0x79;
    const Bytes stream = stream_of("1401", "P", 0x4000, program);
    EXPECT_EQ((Bytes{0x00, 0x79, 0xFF, 0xFF, 0x2E}), Bytes(stream.end() - 5, stream.end()));
    EXPECT_EQ(HEAD_BYTES + 120 + 1 + 1 + 3, stream.size());
    const Bytes old = stream_of("1251", "P", 0x4000, Bytes(81, 0x11));
    EXPECT_EQ(HEAD_BYTES + 81 + 10 + 1, old.size());
    EXPECT_EQ(0x11, old[old.size() - 2]);
    EXPECT_EQ(0xF0, old.back());
}

TEST(TapeParse, WorkedExamplesReadBack) {
    for (const Bytes* example : {&NEW_EXAMPLE, &OLD_EXAMPLE}) {
        const ParseResult read = parse(*example);
        ASSERT_TRUE(read.ok()) << read.message;
        EXPECT_EQ("AB", read.file.name);
        EXPECT_EQ(0x3800, read.file.address);
        EXPECT_EQ((Bytes{0x12, 0x34, 0x56}), read.file.data);
        EXPECT_EQ(*example, read.file.stream);
        EXPECT_EQ(example == &OLD_EXAMPLE ? Series::OLD : Series::NEW, read.file.info.series);
    }
}

TEST(TapeParse, EveryModelAndBoundaryLength) {
    for (const char* m : {"1245", "1250", "1251", "1255", "1260", "1261", "1262", "1350", "1401", "1402", "1421",
                          "1403", "1403H", "1450", "1425", "1460", "1280", "1360", "1475"}) {
        for (std::size_t n : BOUNDARY_LENGTHS) {
            Bytes program(n);
            for (std::size_t i = 0; i < n; ++i) program[i] = static_cast<std::uint8_t>(i * 37 + 5);
            const Bytes stream = stream_of(m, "PROG", 0xE030, program);
            const ParseResult read = parse(stream);
            ASSERT_TRUE(read.ok()) << m << " n=" << n << ": " << read.message;
            EXPECT_EQ(program, read.file.data) << m << " n=" << n;
            EXPECT_EQ(0xE030, read.file.address);
            EXPECT_EQ("PROG", read.file.name);
            EXPECT_EQ(stream, read.file.stream);
        }
    }
    // The largest program: 65536 bytes, n - 1 = FFFF in the header.
    const Bytes big(65536, 0xA5);
    const ParseResult read = parse(stream_of("1401", "BIG", 0x0000, big));
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(big, read.file.data);
}

// Every fault of a stream, by the words its message must hold.
TEST(TapeParse, FaultsOfAStream) {
    Bytes program(250);
    for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<std::uint8_t>(i);
    const Bytes good_new = stream_of("1350", "F", 0x6000, program);
    const Bytes good_old = stream_of("1251", "F", 0xB830, program);
    // Body stream offsets: new block 1 sum at HEAD+120, block 3 (bytes 240
    // to 249) ends with the final sum; old group 1 sum at HEAD+8.
    struct Case {
        const Bytes* stream;
        std::size_t flip;  // the byte to change
        Fault fault;
        const char* words;
    };
    const Case cases[] = {
        {&good_new, 9, Fault::CHECKSUM, "checksum error in the name block"},
        {&good_new, 5, Fault::CHECKSUM, "checksum error in the name block"},
        {&good_new, 18, Fault::CHECKSUM, "checksum error in the header"},
        {&good_new, HEAD_BYTES + 3, Fault::CHECKSUM, "body block 1 (bytes 0-119, addresses 6000-6077)"},
        {&good_new, HEAD_BYTES + 120, Fault::CHECKSUM, "body block 1 (bytes 0-119"},
        {&good_new, good_new.size() - 1, Fault::CHECKSUM, "body block 3 (bytes 240-249, addresses 60F0-60F9)"},
        {&good_new, good_new.size() - 2, Fault::END_MARK, "FF 00"},
        {&good_new, 0, Fault::NOT_MACHINE_CODE, "unknown type"},
        {&good_old, HEAD_BYTES + 8, Fault::CHECKSUM, "body block 1 (bytes 0-7, addresses B830-B837)"},
        {&good_old, HEAD_BYTES + 11, Fault::CHECKSUM, "body block 2 (bytes 8-15"},
        {&good_old, good_old.size() - 1, Fault::END_MARK, "0F where F0"},
    };
    for (const Case& c : cases) {
        Bytes bad = *c.stream;
        bad[c.flip] = c.flip + 1 == bad.size() && c.fault == Fault::END_MARK ? 0x0F : bad[c.flip] ^ 0xFF;
        if (c.fault == Fault::END_MARK && c.stream == &good_new) bad[c.flip] = 0x00;
        const ParseResult read = parse(bad);
        ASSERT_FALSE(read.ok()) << c.words;
        EXPECT_EQ(c.fault, *read.fault) << read.message;
        EXPECT_NE(std::string::npos, read.message.find(c.words)) << read.message;
    }
    // Cut anywhere: the stream ends early, and says where.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{12}, HEAD_BYTES + 100, good_new.size() - 1}) {
        const ParseResult read = parse(Bytes(good_new.begin(), good_new.begin() + cut));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(Fault::ENDS_EARLY, *read.fault) << read.message;
        EXPECT_NE(std::string::npos, read.message.find("ends early")) << read.message;
        EXPECT_NE(std::string::npos, read.message.find("byte index " + std::to_string(cut))) << read.message;
    }
}

// An old-series BASIC program of two lines, 10 PRINT "A" and 510 END-like
// token DE, then F0: line 10 = E0 10, a token, '"' = 12, 'A' = 51, '"',
// 00; line 510 = E5 10 DE 00. Eleven body bytes: a sum after the eighth.
Bytes old_basic_stream() {
    Bytes s = {0x20, 0x00, 0x00, 0x00, 0x00, 0x14, 0x63, 0x15, 0x5F};
    s.push_back(checksum_of(Bytes(s.begin() + 1, s.end())));
    const Bytes body = {0xE0, 0x10, 0xF1, 0x12, 0x51, 0x12, 0x00, 0xE5, 0x10, 0xDE, 0x00};
    s.insert(s.end(), body.begin(), body.begin() + 8);
    s.push_back(checksum_of(Bytes(body.begin(), body.begin() + 8)));
    s.insert(s.end(), body.begin() + 8, body.end());
    s.push_back(0xF0);
    return s;
}

TEST(TapeParse, BasicIsNotMachineCodeButWalksWhole) {
    const Bytes basic = old_basic_stream();
    ASSERT_EQ(0x28, basic[9]);  // the name block's sum on that tape
    const ParseResult refused = parse(basic);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(Fault::NOT_MACHINE_CODE, *refused.fault);
    EXPECT_NE(std::string::npos, refused.message.find("not machine code")) << refused.message;
    EXPECT_NE(std::string::npos, refused.message.find("BASIC")) << refused.message;
    EXPECT_NE(std::string::npos, refused.message.find("type 20")) << refused.message;
    EXPECT_NE(std::string::npos, refused.message.find("\"A-1\"")) << refused.message;

    const ParseResult whole = parse(basic, ParseGoal::WHOLE_STREAM);
    ASSERT_TRUE(whole.ok()) << whole.message;
    EXPECT_EQ(basic, whole.file.stream);
    EXPECT_EQ(11u, whole.file.body_length);
    Bytes bad = basic;
    bad[18] ^= 1;  // the group's sum
    const ParseResult broken = parse(bad, ParseGoal::WHOLE_STREAM);
    EXPECT_EQ(Fault::CHECKSUM, broken.fault.value_or(Fault::NO_SIGNAL)) << broken.message;
    // Cut before its end mark.
    EXPECT_EQ(Fault::ENDS_EARLY, parse(Bytes(basic.begin(), basic.end() - 1), ParseGoal::WHOLE_STREAM).fault);
}

// A new-series BASIC program whose first 120 body bytes end a line: the
// reader must take the sum there, then find the next line, and at the end
// tell FF FF from a sum.
Bytes new_basic_stream(std::size_t first_line_length, bool merged) {
    Bytes s = {0x70};
    const NameBlock name = encode_name("NB", Series::NEW).block;
    s.insert(s.end(), name.begin(), name.end());
    s.push_back(checksum_of(name));
    Bytes body;
    const auto line = [&](std::uint16_t number, std::size_t text) {
        body.push_back(static_cast<std::uint8_t>(number >> 8));
        body.push_back(static_cast<std::uint8_t>(number));
        body.push_back(static_cast<std::uint8_t>(text + 1));
        for (std::size_t i = 0; i < text; ++i) body.push_back(static_cast<std::uint8_t>('A' + i % 26));
        body.push_back(0x0D);
    };
    line(10, first_line_length);
    if (merged) body.push_back(0xFF);
    line(20, 5);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        s.push_back(body[i]);
        sum = checksum_add(sum, body[i]);
        if ((i + 1) % 120 == 0 && i + 1 != body.size()) {
            s.push_back(sum);
            sum = 0;
        }
    }
    s.insert(s.end(), {0xFF, 0xFF, checksum_add(sum, 0xFF)});
    return s;
}

TEST(TapeParse, NewBasicAtBlockBoundaries) {
    // First line 4 + 115 = 119 bytes, 120 with the merge FF; 116 text bytes
    // make it 120 bytes itself.
    for (std::size_t text : {std::size_t{3}, std::size_t{115}, std::size_t{116}, std::size_t{200}}) {
        for (bool merged : {false, true}) {
            const Bytes s = new_basic_stream(text, merged);
            const ParseResult read = parse(s, ParseGoal::WHOLE_STREAM);
            ASSERT_TRUE(read.ok()) << text << " " << merged << ": " << read.message;
            EXPECT_EQ(s, read.file.stream);
        }
    }
    // The last line ending exactly at byte 120: no sum there, FF FF at once.
    Bytes s = {0x70};
    const NameBlock name = encode_name("E", Series::NEW).block;
    s.insert(s.end(), name.begin(), name.end());
    s.push_back(checksum_of(name));
    Bytes body = {0x00, 0x0A, 117};
    for (int i = 0; i < 116; ++i) body.push_back(0x41);
    body.push_back(0x0D);
    ASSERT_EQ(120u, body.size());
    s.insert(s.end(), body.begin(), body.end());
    s.insert(s.end(), {0xFF, 0xFF, checksum_add(checksum_of(body), 0xFF)});
    const ParseResult read = parse(s, ParseGoal::WHOLE_STREAM);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(120u, read.file.body_length);
}

// A data file named "DD", one array of three
// numbers; the block header 00 B1 20 00 80 sums to 16.
TEST(TapeParse, DataFileBlocks) {
    Bytes s = {0x74};
    const NameBlock name = encode_name("DD", Series::NEW).block;
    s.insert(s.end(), name.begin(), name.end());
    s.push_back(checksum_of(name));
    const Bytes header = {0x00, 0xB1, 0x20, 0x00, 0x80};
    ASSERT_EQ(0x16, checksum_of(header));
    s.insert(s.end(), header.begin(), header.end());
    s.push_back(0x16);
    for (int group = 0; group < 3; ++group) {
        Bytes items(8, static_cast<std::uint8_t>(0x10 * group + 1));
        s.insert(s.end(), items.begin(), items.end());
        s.push_back(checksum_of(items));
    }
    const ParseResult read = parse(s, ParseGoal::WHOLE_STREAM);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(s, read.file.stream);
    EXPECT_EQ(24u, read.file.body_length);
    // A second block of fixed variables: FE00, items until F0.
    Bytes two = s;
    const Bytes fixed = {swap_nibbles(0xFE), 0x00, 0x00, 0x00, 0x80};
    two.insert(two.end(), fixed.begin(), fixed.end());
    two.push_back(checksum_of(fixed));
    const Bytes item(8, 0x42);
    two.insert(two.end(), item.begin(), item.end());
    two.push_back(checksum_of(item));
    two.push_back(0xF0);
    const ParseResult more = parse(two, ParseGoal::WHOLE_STREAM);
    ASSERT_TRUE(more.ok()) << more.message;
    EXPECT_EQ(two, more.file.stream);
    // Cut inside a group: ends early; a flipped item: checksum error.
    EXPECT_EQ(Fault::ENDS_EARLY, parse(Bytes(s.begin(), s.end() - 3), ParseGoal::WHOLE_STREAM).fault);
    Bytes bad = s;
    bad[bad.size() - 4] ^= 0x10;
    EXPECT_EQ(Fault::CHECKSUM, parse(bad, ParseGoal::WHOLE_STREAM).fault);
}

}  // namespace
