// Reading source lines: where a line ends (line feed, end of file, Ctrl-Z),
// which bytes are dropped or kept (carriage returns, zero bytes), the limit
// of 256 bytes taken for one line, and line numbers of files longer than a
// 16-bit counter can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "source/reader.h"
#include "support/run_program.h"

namespace {

using kestrive::InputFile;
using kestrive::LineBuffer;
using kestrive::read_line;
using kestrive::Status;

struct Read {
    Status result;
    std::string text;  // the bytes stored before the terminating zero byte
};

struct ReaderCase {
    const char* name;  // the test's short name
    const char* what;
    std::string input;
    std::vector<Read> reads;  // successive calls on the same file
};

// Each case reads from memory; the buffer is cleared before every call, as
// the statement processor does.
class ReaderLines : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderLines, SuccessiveReads) {
    const ReaderCase& c = GetParam();
    SCOPED_TRACE(c.what);
    std::string bytes = c.input;
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(f, nullptr);
    InputFile file(f);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        LineBuffer buffer{};
        Status result = read_line(file, buffer);
        EXPECT_EQ(result, c.reads[i].result);
        const std::string& want = c.reads[i].text;
        EXPECT_EQ(std::string(buffer.data(), want.size()), want);
        EXPECT_EQ(buffer[want.size()], '\0') << "text runs past the expected end";
    }
}

const std::string A255(255, 'A');
const std::string A254(254, 'A');
const std::string A256(256, 'A');

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReaderLines,
    ::testing::Values(
        ReaderCase{"lf_after_255", "255 characters and a line feed are one whole line",
                   A255 + "\n", {{0, A255}, {2, ""}}},
        // The carriage return is the 256th byte taken; the line feed is
        // left for the next read.
        ReaderCase{"crlf_after_255", "255 characters with CR LF are too long",
                   A255 + "\r\n", {{3, A255}, {0, ""}, {2, ""}}},
        ReaderCase{"crlf_after_254", "254 characters with CR LF are one whole line",
                   A254 + "\r\nB\n", {{0, A254}, {0, "B"}, {2, ""}}},
        ReaderCase{"no_lf_in_256", "256 bytes without a line feed stop the read",
                   A256 + "\nB\n", {{3, A256}, {0, ""}, {0, "B"}}},
        ReaderCase{"cr_inside", "a carriage return inside a line is dropped", "NO\rP\n", {{0, "NOP"}, {2, ""}}},
        ReaderCase{"lone_cr", "a lone carriage return is an empty line", "\r\nX\n", {{0, ""}, {0, "X"}}},
        ReaderCase{"ctrl_z_inside", "Ctrl-Z ends the line and reading goes on after it", "AB\x1a" "CD\nEF",
                   {{2, "AB"}, {0, "CD"}, {2, "EF"}, {2, ""}}},
        ReaderCase{"ctrl_z_first", "Ctrl-Z at the start gives an empty end of file",
                   "\x1aXY\n", {{2, ""}, {0, "XY"}}},
        ReaderCase{"zero_byte", "a zero byte is stored like any other",
                   std::string("A\0B\n", 4), {{0, std::string("A\0B", 3)}}},
        ReaderCase{"zero_byte_first", "a zero byte at the start is stored too",
                   std::string("\0N\n", 3), {{0, std::string("\0N", 2)}}},
        ReaderCase{"eof_without_lf", "the end of file without a line feed keeps the text",
                   "LAST", {{2, "LAST"}, {2, ""}}},
        ReaderCase{"empty_file", "an empty file gives the end of file at once", "", {{2, ""}, {2, ""}}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A byte-order mark is skipped only when all three of its bytes stand at
// the read position; the rest of the file is read as before.
TEST(ByteOrderMark, SkippedWholeOrNotAtAll) {
    struct Case {
        std::string input;
        std::string first_line;
    };
    for (const Case& c : {Case{"\xEF\xBB\xBFNOP\n", "NOP"}, Case{"\xEF\xBBNOP\n", "\xEF\xBBNOP"},
                          Case{"\xEF\xBB\xBF", ""}, Case{"NOP\xEF\xBB\xBF\n", "NOP\xEF\xBB\xBF"}}) {
        SCOPED_TRACE(c.first_line);
        std::string bytes = c.input;
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_NE(f, nullptr);
        InputFile file(f);
        kestrive::skip_byte_order_mark(file);
        LineBuffer buffer{};
        read_line(file, buffer);
        EXPECT_EQ(c.first_line, std::string(buffer.data()));
    }
}

// Whether a path beside an INCLUDE line's file names another file than the
// one opened: the same file under a second name (the path spelt with "./",
// a hard link, a symbolic link) is not another, and neither is a directory
// or a path that does not exist; a copy with the same bytes is.
TEST(OpenedFile, OtherFileByIdentity) {
    namespace fs = std::filesystem;
    kestrive::testing::TempDir dir;
    const fs::path opened = dir.path() / "lib.inc";
    kestrive::testing::write_file(opened, "        LIA     1\n");
    kestrive::testing::write_file(dir.path() / "copy.inc", "        LIA     1\n");
    fs::create_hard_link(opened, dir.path() / "hard.inc");
    fs::create_symlink(opened, dir.path() / "soft.inc");
    fs::create_directory(dir.path() / "sub");
    InputFile file = InputFile::open(opened.string());
    ASSERT_TRUE(file.is_open());
    struct Case {
        std::string path;
        bool other;
    };
    const std::string d = dir.path().string();
    for (const Case& c : {Case{opened.string(), false}, Case{d + "/./lib.inc", false}, Case{d + "/hard.inc", false},
                          Case{d + "/soft.inc", false}, Case{d + "/sub", false}, Case{d + "/missing.inc", false},
                          Case{d + "/copy.inc", true}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.other, file.is_other_file(c.path));
    }
    EXPECT_FALSE(InputFile{}.is_other_file(d + "/copy.inc"));
}

// Reads into a buffer full of other bytes, as a reader that does not clear
// it between lines: every read ends its text with a zero byte. A carriage
// return or Ctrl-Z is found at any position of a line, and lines that run
// across the boundary of the file's read-ahead block come out whole. The
// reader that hands over a view gives the same lines as the one that always
// copies.
TEST(ReaderLines, DirtyBufferAndEveryPosition) {
    // Every read of the file, through the reader that hands over a view or
    // through the one that always copies.
    auto read_each = [](std::string bytes, std::size_t count, bool as_views) {
        std::vector<Read> reads;
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return reads;
        InputFile file(f);
        while (reads.size() < count) {
            LineBuffer buffer;
            buffer.fill('x');
            if (as_views) {
                std::string_view line;
                const Status result = read_line(file, buffer, line);
                reads.push_back({result, std::string(line)});
                continue;
            }
            std::size_t stored = 0;
            const Status result = read_line(file, buffer, stored);
            const std::size_t length = std::string_view(buffer.data(), buffer.size()).find('\0');
            EXPECT_NE(length, std::string_view::npos) << "no terminating zero byte";
            EXPECT_EQ(stored, length);
            reads.push_back({result, std::string(buffer.data(), std::min(length, buffer.size()))});
        }
        return reads;
    };
    auto read_all = [&](const std::string& bytes, std::size_t count) {
        const std::vector<Read> copies = read_each(bytes, count, false);
        const std::vector<Read> views = read_each(bytes, count, true);
        EXPECT_EQ(views.size(), copies.size());
        for (std::size_t k = 0; k < std::min(views.size(), copies.size()); ++k) {
            EXPECT_EQ(views[k].result, copies[k].result) << "read " << k;
            EXPECT_EQ(views[k].text, copies[k].text) << "read " << k;
        }
        return copies;
    };
    for (std::size_t p = 0; p < 26; ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        const std::string a(p, 'A');
        const std::vector<Read> cr = read_all(a + "\rBBBBB\n" + a + "\n", 3);
        ASSERT_EQ(cr.size(), 3u);
        EXPECT_EQ(cr[0].result, 0);
        EXPECT_EQ(cr[0].text, a + "BBBBB");
        EXPECT_EQ(cr[1].text, a);
        EXPECT_EQ(cr[2].result, 2);
        EXPECT_EQ(cr[2].text, "");
        const std::vector<Read> eof = read_all(a + "\x1a" "BBBBBBBBBBB\n", 3);
        ASSERT_EQ(eof.size(), 3u);
        EXPECT_EQ(eof[0].result, 2);
        EXPECT_EQ(eof[0].text, a);
        EXPECT_EQ(eof[1].result, 0);
        EXPECT_EQ(eof[1].text, "BBBBBBBBBBB");
        EXPECT_EQ(eof[2].result, 2);
    }
    // 1,000 lines of 36 characters and a line feed: 37,000 bytes, more
    // than two read-ahead blocks, which no line length divides.
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "LINE" + std::to_string(10000 + i) + std::string(27, '.') + "\n";
    const std::vector<Read> reads = read_all(many, 1001);
    ASSERT_EQ(reads.size(), 1001u);
    EXPECT_EQ(reads[1000].result, 2);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(reads[i].result, 0) << "line " << i;
        ASSERT_EQ(reads[i].text, "LINE" + std::to_string(10000 + i) + std::string(27, '.')) << "line " << i;
    }
}

// A source whose failing line lies beyond 32,767 and beyond 65,535 lines
// shows its true number on the console and in the listing (pass 1 error, so
// the listing holds only the failing line and the error line).
TEST(ReaderLineNumbers, ErrorBeyondSixteenBitLineCounts) {
    for (int failing_line : {40000, 70000}) {
        SCOPED_TRACE("failing line " + std::to_string(failing_line));
        kestrive::testing::TempDir dir;
        std::string source = "        ORG     $4000\n";
        for (int n = 2; n < failing_line; ++n) source += "; filler\n";
        source += "        XYZ\n        RTN\n";
        kestrive::testing::write_file(dir.path() / "big.asm", source);

        auto result = kestrive::testing::run_kestrive(dir.path(), {"big.asm"});

        const std::string number = std::to_string(failing_line);
        const std::string error = "LINE:" + number + " ERROR CODE:017 Operation Type Mismatch";
        // Number and address, then 16 blanks for the byte field on the
        // console (17 in the listing), 13 for the empty label field.
        const std::string console_line = number + ":4000" + std::string(2 + 16 + 13, ' ') + "XYZ     ";
        const std::string listing_line = number + ":4000" + std::string(2 + 17 + 13, ' ') + "XYZ     ";
        EXPECT_EQ(result.console, "KESTRIVE Rev 0.05\nInput : big.asm \n" + console_line + "\n" + error + "\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(kestrive::testing::read_file(dir.path() / "big.lst"), listing_line + "\r\n" + error + "\r\n");
        EXPECT_EQ(result.errors, "big.asm:" + number +
                                     ": error 017: Operation Type Mismatch: 'XYZ' is no instruction, directive or "
                                     "pseudo-instruction; did you mean DY, DYS or IY?\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "big.dmp"));
    }
}

}  // namespace
