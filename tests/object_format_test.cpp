// Object file formats: the exact bytes of DMP, PBF, HEX and BIN, the places
// where lines and records split, the checksums, the PBF program name, and a
// round trip of random images through the three text formats back to bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "objects/object_file.h"
#include "support/run_program.h"

namespace {

using kestrive::format_object;
using kestrive::ObjectFormat;
using kestrive::ObjectLayout;
using kestrive::pbf_program_name;
using Bytes = std::vector<std::uint8_t>;

// Supplies the format part of the failure message in the ten-byte test. The switch has no default,
// so a value outside the four enumerators falls through to "?" and the function still returns a
// valid string.
const char* format_name(ObjectFormat f) {
    switch (f) {
        case ObjectFormat::DMP: return "DMP";
        case ObjectFormat::PBF: return "PBF";
        case ObjectFormat::HEX: return "HEX";
        case ObjectFormat::BIN: return "BIN";
    }
    return "?";
}

// Wraps the vector in a read-only span for the call, so the image must stay alive until
// format_object returns. The name is passed for each format, although in the expected texts only
// the PBF header shows it.
std::string render(ObjectFormat f, const Bytes& image, const ObjectLayout& layout, const std::string& name) {
    return format_object(f, std::span<const std::uint8_t>(image.data(), image.size()), layout, name);
}

// Counts upward from first. The cast keeps the low 8 bits, so a run that passes FFh would continue
// at 00.
Bytes sequence(std::uint8_t first, std::size_t count) {
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// The sum of all ten is 172h = 370, the number at the end of the PBF line. It includes a 00 and a
// byte above 7Fh, so both pass through each format.
const Bytes TEN_BYTES = {0x02, 0x41, 0x03, 0x00, 0x13, 0x52, 0x10, 0x80, 0x00, 0x37};

// Ten bytes at 4000h from PROG.ASM, location counter 400Ah afterwards; with
// START the execute address is 4000h, without it 0. Only the PBF header
// differs between the two.
TEST(ObjectFormatTenBytes, TenBytesInEveryFormat) {
    // Line sums by hand: the first eight bytes add up to 13Bh, of which 3Bh is written, and the
    // last two give 00 + 37 = 37h.
    const std::string dmp = "4000 : 02 41 03 00 13 52 10 80 : 3B\r\n4008 : 00 37 : 37\r\n\x1A";
    // Checksum by hand: count 0A, address 40 and 00, type 00 and data 172h make 1BCh. The low byte
    // BCh needs 44h to reach 100h, hence the final 44.
    const std::string hex = ":0A4000000241030013521080003744\r\n:00000001FF\r\n\x1A";
    // Built from iterators rather than from a C string, because the data contains 00 and a C
    // string would end there.
    const std::string bin(TEN_BYTES.begin(), TEN_BYTES.end());
    struct Row {
        bool start_seen;
        ObjectFormat format;
        std::string expected;
    };
    const Row rows[] = {
        {true, ObjectFormat::DMP, dmp},
        {true, ObjectFormat::PBF, "PROG.EXE,16384,16393,16384\r\n02410300135210800037,370\r\n\x1A"},
        {true, ObjectFormat::HEX, hex},
        {true, ObjectFormat::BIN, bin},
        {false, ObjectFormat::DMP, dmp},
        {false, ObjectFormat::PBF, "PROG.BIN,16384,16393,0\r\n02410300135210800037,370\r\n\x1A"},
        {false, ObjectFormat::HEX, hex},
        {false, ObjectFormat::BIN, bin},
    };
    for (const Row& row : rows) {
        ObjectLayout layout;
        layout.load_address = 0x4000;
        // One past the last byte. The PBF header shows the last address itself, 400Ah - 1 = 4009h
        // = 16393.
        layout.location_counter = 0x400A;
        layout.exec_address = row.start_seen ? 0x4000 : 0;
        layout.start_seen = row.start_seen;
        const std::string got = render(row.format, TEN_BYTES, layout, pbf_program_name("PROG.ASM", row.start_seen));
        EXPECT_EQ(kestrive::testing::visible(row.expected), kestrive::testing::visible(got))
            << format_name(row.format) << (row.start_seen ? " with START" : " without START");
    }
}

// Line and record sizes (8, 120, 16 bytes) and one byte more; the low 8 bits
// of the DMP sum and the HEX checksum; the full decimal PBF sum; the PBF end
// address at the top of memory; BIN bytes that look like line ends.
TEST(ObjectFormatBoundaries, LinesRecordsAndSums) {
    // 240 digits are 120 bytes of FFh, one full PBF line, and 120 x 255 = 30600.
    const std::string ff120(240, 'F');
    // A vector constructor can fill with one value or take a list, not both, so the lambda builds
    // the 121 bytes and lets the result stay const.
    const Bytes ff_then_01 = [] {
        Bytes b(120, 0xFF);
        b.push_back(0x01);
        return b;
    }();
    struct Row {
        const char* what;
        ObjectFormat format;
        Bytes image;
        std::uint16_t load;
        std::string expected;
    };
    // Sums behind the less obvious rows: 1 to 8 add up to 36 = 24h. The full HEX record has 10h +
    // 10h + 00 + 00 + 78h = 98h, so its checksum is 68h; the one-byte record after it has 01 + 10
    // + 10 + 00 + 10 = 31h, giving CFh. For BFh at 4000h the sum is exactly 100h, so the checksum
    // is 00. The BIN row passes the length 6 explicitly because its literal contains a 00.
    const Row rows[] = {
        {"DMP exactly 8 bytes: one line", ObjectFormat::DMP, sequence(1, 8), 0x0000,
         "0000 : 01 02 03 04 05 06 07 08 : 24\r\n\x1A"},
        {"DMP 9 bytes: a second line of one byte at +8", ObjectFormat::DMP, sequence(1, 9), 0x0000,
         "0000 : 01 02 03 04 05 06 07 08 : 24\r\n0008 : 09 : 09\r\n\x1A"},
        {"DMP sums keep the low 8 bits (8 x 80h = 400h)", ObjectFormat::DMP, Bytes(16, 0x80), 0xFFF0,
         "FFF0 : 80 80 80 80 80 80 80 80 : 00\r\nFFF8 : 80 80 80 80 80 80 80 80 : 00\r\n\x1A"},
        {"HEX exactly 16 bytes: one record", ObjectFormat::HEX, sequence(0, 16), 0x1000,
         ":10100000000102030405060708090A0B0C0D0E0F68\r\n:00000001FF\r\n\x1A"},
        {"HEX 17 bytes: a record of one byte at +16", ObjectFormat::HEX, sequence(0, 17), 0x1000,
         ":10100000000102030405060708090A0B0C0D0E0F68\r\n:0110100010CF\r\n:00000001FF\r\n\x1A"},
        {"HEX checksum 00 written with two digits", ObjectFormat::HEX, Bytes{0xBF}, 0x4000,
         ":01400000BF00\r\n:00000001FF\r\n\x1A"},
        {"PBF exactly 120 bytes of FFh: one line, sum 30600", ObjectFormat::PBF, Bytes(120, 0xFF), 0x0000,
         "P.BIN,0,119,0\r\n" + ff120 + ",30600\r\n\x1A"},
        {"PBF 121 bytes: a second line of one byte", ObjectFormat::PBF, ff_then_01, 0x0000,
         "P.BIN,0,120,0\r\n" + ff120 + ",30600\r\n01,1\r\n\x1A"},
        {"PBF end address of a location counter 0 is 65535", ObjectFormat::PBF, Bytes{0x01, 0x02}, 0xFFFE,
         "P.BIN,65534,65535,0\r\n0102,3\r\n\x1A"},
        {"BIN copies CR, LF, 1Ah and 00 untouched and adds nothing", ObjectFormat::BIN,
         Bytes{0x0A, 0x0D, 0x1A, 0x00, 0x0D, 0x0A}, 0x0100, std::string("\x0A\x0D\x1A\x00\x0D\x0A", 6)},
    };
    for (const Row& row : rows) {
        // exec_address and start_seen keep their defaults here. The PBF rows expect a trailing 0
        // in the header, so they depend on a default execute address of 0.
        ObjectLayout layout;
        layout.load_address = row.load;
        // The cast wraps at 16 bits, which the end-address row relies on: FFFEh + 2 becomes 0, and
        // the last address, one below it, must then come out as 65535.
        layout.location_counter = static_cast<std::uint16_t>(row.load + row.image.size());
        EXPECT_EQ(kestrive::testing::visible(row.expected), kestrive::testing::visible(render(row.format, row.image, layout, "P.BIN"))) << row.what;
    }
}

TEST(ObjectFormatName, ExtensionReplacesTheLastDotOnly) {
    struct Row {
        const char* base_name;
        bool start_seen;
        const char* expected;
    };
    // Besides the usual case, the rows cover a name without a dot, which gets the extension
    // appended, a name ending in a dot, which must not end up with two, and names with several
    // dots, where the earlier ones stay.
    const Row rows[] = {
        {"PROG.ASM", true, "PROG.EXE"},    {"PROG.ASM", false, "PROG.BIN"},
        {"PROG", true, "PROG.EXE"},        {"PROG", false, "PROG.BIN"},
        {"MY.PROG.ASM", true, "MY.PROG.EXE"}, {"A.B.C", false, "A.B.BIN"},
        {"PROG.", false, "PROG.BIN"},      {"LONGNAME.S", true, "LONGNAME.EXE"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.expected, pbf_program_name(row.base_name, row.start_seen))
            << row.base_name << (row.start_seen ? " with START" : " without START");
    }
}

// ---------------------------------------------------------------------------
// Independent readers of the three text formats. Each checks the layout of
// every line strictly (field separators, upper-case digits, line sizes,
// running addresses, sums) and collects the data bytes.

struct Decoded {
    // Starts false and is set only at the very end of a decoder, so each early return reports a
    // failure without further work.
    bool ok = false;
    std::string error;
    // Filled while reading, so its size is also the offset of the next expected address. After a
    // failure it holds the bytes read before the fault.
    Bytes bytes;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case digits are a fault too
}

// Reads exactly the given number of digits at pos, for example "4008" as 4008h. The range check
// comes first, so a short line gives false instead of a read past its end. The content of value
// counts only when the result is true.
bool hex_value(const std::string& s, std::size_t pos, std::size_t digits, unsigned& value) {
    if (pos + digits > s.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        int d = hex_digit(s[pos + i]);
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// The whole string must be digits, so an empty field, a sign or a trailing space is refused. The
// largest sum a full PBF line can hold is 30600.
bool decimal_value(const std::string& s, unsigned long& value) {
    if (s.empty() || s.size() > 10) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return true;
}

// The lines of a text object: every line ends with CR LF, and one 0x1A
// follows the last line end with nothing after it.
bool split_text(const std::string& text, std::vector<std::string>& lines, std::string& error) {
    // The size test must come first: back() needs a non-empty string, and size() - 3 would wrap
    // around on a shorter one.
    if (text.size() < 3 || text.back() != '\x1A' || text.compare(text.size() - 3, 2, "\r\n") != 0) {
        error = "file does not end with CR LF and 0x1A";
        return false;
    }
    std::size_t pos = 0;
    // Index of the final 1Ah, so the loop stops there and does not take it for the start of
    // another line.
    const std::size_t end = text.size() - 1;
    while (pos < end) {
        std::size_t eol = text.find("\r\n", pos);
        if (eol == std::string::npos || eol >= end) {
            error = "line without CR LF";
            return false;
        }
        std::string line = text.substr(pos, eol - pos);
        // The search finds only CR LF pairs, so a lone CR, a lone LF or an early 1Ah would remain
        // inside the line. In "A", CR, CR, LF the pair starts at the second CR and the first one
        // is caught here.
        if (line.find_first_of("\r\n\x1A") != std::string::npos) {
            error = "stray control character in line " + std::to_string(lines.size() + 1);
            return false;
        }
        lines.push_back(line);
        pos = eol + 2;
    }
    return true;
}

Decoded decode_dmp(const std::string& text, std::uint16_t load) {
    Decoded d;
    std::vector<std::string> lines;
    if (!split_text(text, lines, d.error)) return d;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        const std::string where = "DMP line " + std::to_string(n + 1) + ": ";
        // "AAAA : " + k x "XX " + ": SS"
        if (l.size() < 7 + 3 + 4 || (l.size() - 11) % 3 != 0) {
            d.error = where + "bad length";
            return d;
        }
        // Seven characters precede the data and four follow it, 11 in all. A full line has 35
        // characters, so (35 - 11) / 3 = 8. The length test above also demands at least one data
        // byte.
        const std::size_t count = (l.size() - 11) / 3;
        unsigned addr = 0, sum = 0;
        if (!hex_value(l, 0, 4, addr) || l.compare(4, 3, " : ") != 0) {
            d.error = where + "bad address field";
            return d;
        }
        // The bytes gathered so far give the offset: after one full line loaded at 4000h the next
        // address must be 4008h. A gap, an overlap or a repeated line fails here.
        if (addr != static_cast<std::uint16_t>(load + d.bytes.size())) {
            d.error = where + "address does not follow on";
            return d;
        }
        if (count > 8 || (count < 8 && n + 1 != lines.size())) {
            d.error = where + "short line before the last";
            return d;
        }
        unsigned total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            unsigned b = 0;
            if (!hex_value(l, 7 + 3 * i, 2, b) || l[9 + 3 * i] != ' ') {
                d.error = where + "bad data field";
                return d;
            }
            d.bytes.push_back(static_cast<std::uint8_t>(b));
            total += b;
        }
        const std::size_t tail = 7 + 3 * count;
        // The tail is ": " and two digits, which together with the length test accounts for the
        // line up to its last character. The printed sum is compared with the low 8 bits of the
        // total.
        if (l.compare(tail, 2, ": ") != 0 || !hex_value(l, tail + 2, 2, sum) || sum != (total & 0xFF)) {
            d.error = where + "bad line sum";
            return d;
        }
    }
    d.ok = true;
    return d;
}

// Data lines carry no address, so the load address is checked only through the header, which must
// match the caller's string as a whole.
Decoded decode_pbf(const std::string& text, const std::string& header) {
    Decoded d;
    std::vector<std::string> lines;
    if (!split_text(text, lines, d.error)) return d;
    if (lines.empty() || lines[0] != header) {
        d.error = "PBF header is not " + header;
        return d;
    }
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        const std::string where = "PBF line " + std::to_string(n + 1) + ": ";
        const std::size_t comma = l.find(',');
        // The comma position gives the number of data digits, so it must be even and not zero. A
        // second comma is refused, which leaves everything after the first one as the sum.
        if (comma == std::string::npos || comma == 0 || comma % 2 != 0 || l.find(',', comma + 1) != std::string::npos) {
            d.error = where + "bad layout";
            return d;
        }
        const std::size_t count = comma / 2;
        if (count > 120 || (count < 120 && n + 1 != lines.size())) {
            d.error = where + "short line before the last";
            return d;
        }
        unsigned long total = 0, sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            unsigned b = 0;
            if (!hex_value(l, 2 * i, 2, b)) {
                d.error = where + "bad data digits";
                return d;
            }
            d.bytes.push_back(static_cast<std::uint8_t>(b));
            total += b;
        }
        // Unlike the DMP sum this one is not cut to 8 bits: 120 bytes of FFh must read 30600.
        if (!decimal_value(l.substr(comma + 1), sum) || sum != total) {
            d.error = where + "bad line sum";
            return d;
        }
    }
    d.ok = true;
    return d;
}

Decoded decode_hex(const std::string& text, std::uint16_t load) {
    Decoded d;
    std::vector<std::string> lines;
    if (!split_text(text, lines, d.error)) return d;
    if (lines.empty() || lines.back() != ":00000001FF") {
        d.error = "HEX does not end with the end-of-file record";
        return d;
    }
    // Stops before the last line, the end-of-file record already compared above.
    for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
        const std::string& l = lines[n];
        const std::string where = "HEX record " + std::to_string(n + 1) + ": ";
        unsigned count = 0, hi = 0, lo = 0, type = 0;
        // The order matters: the minimum length is tested before l[0] is read, and count is
        // decoded before the exact length is derived from it. A one-byte record must have 11 + 2 =
        // 13 characters.
        if (l.size() < 11 || l[0] != ':' || (l.size() - 1) % 2 != 0 || !hex_value(l, 1, 2, count) ||
            !hex_value(l, 3, 2, hi) || !hex_value(l, 5, 2, lo) || !hex_value(l, 7, 2, type) ||
            l.size() != 11 + 2 * count) {
            d.error = where + "bad layout";
            return d;
        }
        // A record below 16 bytes is accepted only as the last data record. The end-of-file record
        // still follows it, hence n + 2 where the other decoders use n + 1.
        if (type != 0 || count == 0 || count > 16 || (count < 16 && n + 2 != lines.size())) {
            d.error = where + "bad type or count";
            return d;
        }
        if ((hi << 8 | lo) != static_cast<std::uint16_t>(load + d.bytes.size())) {
            d.error = where + "address does not follow on";
            return d;
        }
        // The type byte belongs to the checksum too, but it has just been proved 0 and adds
        // nothing.
        unsigned total = count + hi + lo;
        for (unsigned i = 0; i < count; ++i) {
            unsigned b = 0;
            if (!hex_value(l, 9 + 2 * i, 2, b)) {
                d.error = where + "bad data digits";
                return d;
            }
            d.bytes.push_back(static_cast<std::uint8_t>(b));
            total += b;
        }
        unsigned check = 0;
        hex_value(l, 9 + 2 * count, 2, check);
        // The record's bytes including the checksum must add up to a multiple of 256, as in 1BCh +
        // 44h = 200h.
        if (((total + check) & 0xFF) != 0) {
            d.error = where + "bad checksum";
            return d;
        }
    }
    d.ok = true;
    return d;
}

// A few hundred random images, of sizes around the line and record lengths
// and beyond, at random load addresses that keep them below 10000h.
TEST(ObjectFormatRoundTrip, TextFormatsDecodeToTheRawBytes) {
    // The fixed seed makes the generator produce the same numbers on each run, so a failing round
    // can be repeated.
    std::mt19937 gen(20240611);
    const std::size_t fixed_sizes[] = {1, 7, 8, 9, 15, 16, 17, 119, 120, 121, 240, 241};
    for (int round = 0; round < 300; ++round) {
        std::size_t size;
        // The first 12 rounds take the listed sizes in order; later ones draw up to 64 bytes, or
        // up to 2000 when the round number is divisible by 3.
        if (round < static_cast<int>(std::size(fixed_sizes))) size = fixed_sizes[round];
        else size = std::uniform_int_distribution<std::size_t>(1, round % 3 == 0 ? 2000 : 64)(gen);
        Bytes image(size);
        // Draws int and narrows it, because the standard does not allow uniform_int_distribution
        // on an 8-bit type.
        for (auto& b : image) b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(gen));
        if (round % 7 == 0) std::fill(image.begin(), image.end(), 0xFF);  // largest sums
        ObjectLayout layout;
        // The upper bound is inclusive, so an image may end exactly at FFFFh: 16 bytes go no
        // higher than 65520 = FFF0h.
        layout.load_address = static_cast<std::uint16_t>(
            std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(65536 - size))(gen));
        layout.location_counter = static_cast<std::uint16_t>(layout.load_address + size);
        layout.start_seen = round % 2 == 0;
        // Keeps the low 16 bits of a generator value. The execute address need not lie inside the
        // image; it only has to appear unchanged in the PBF header.
        layout.exec_address = layout.start_seen ? static_cast<std::uint16_t>(gen()) : 0;
        const std::string name = layout.start_seen ? "RND.EXE" : "RND.BIN";
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(size) + " bytes at " +
                     std::to_string(layout.load_address));

        const std::string bin = render(ObjectFormat::BIN, image, layout, name);
        ASSERT_EQ(std::string(image.begin(), image.end()), bin);

        // ok is asserted before the bytes are compared, since a decoder that gave up holds only
        // part of the image and its error text names the place.
        Decoded dmp = decode_dmp(render(ObjectFormat::DMP, image, layout, name), layout.load_address);
        ASSERT_TRUE(dmp.ok) << dmp.error;
        EXPECT_EQ(image, dmp.bytes);

        // Subtracting 1 promotes to int, so a location counter that wrapped to 0 would print as
        // -1; the cast turns it into 65535.
        const std::string header = name + "," + std::to_string(layout.load_address) + "," +
                                   std::to_string(static_cast<std::uint16_t>(layout.location_counter - 1)) + "," +
                                   std::to_string(layout.exec_address);
        Decoded pbf = decode_pbf(render(ObjectFormat::PBF, image, layout, name), header);
        ASSERT_TRUE(pbf.ok) << pbf.error;
        EXPECT_EQ(image, pbf.bytes);

        Decoded hex = decode_hex(render(ObjectFormat::HEX, image, layout, name), layout.load_address);
        ASSERT_TRUE(hex.ok) << hex.error;
        EXPECT_EQ(image, hex.bytes);
    }
}

}  // namespace
