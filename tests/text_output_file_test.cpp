// The buffered text file of the listing: line feeds become CR LF, texts of
// any size pass through a buffer of fixed size whole and in order, lines
// put together piece by piece join the texts written around them, a file
// that cannot take its bytes fails on close, and without a file all text
// is dropped while the buffer stays within its room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/files.h"
#include "support/run_program.h"

namespace {

using kestrive::TextOutputFile;
using namespace kestrive::testing;

// Appends text piece by piece, as a line formatter does, through one of
// the three ways `how` picks: the whole text at once, runs of one
// character through append(count, c) and single characters through
// push_back, or pieces of three characters.
void put_in_pieces(TextOutputFile& file, const std::string& text, std::size_t how = 0) {
    switch (how % 3) {
    case 0: file.append(text); break;
    case 1:
        for (std::size_t i = 0; i < text.size();) {
            std::size_t run = 1;
            while (i + run < text.size() && text[i + run] == text[i]) ++run;
            if (run > 1) file.append(run, text[i]);
            else file.push_back(text[i]);
            i += run;
        }
        break;
    default:
        for (std::size_t i = 0; i < text.size(); i += 3) file.append(text.data() + i, std::min<std::size_t>(3, text.size() - i));
        break;
    }
}

// The longest piece the tests below append at once, beside the long runs.
constexpr std::size_t LONGEST_LINE = 1024;

TEST(TextOutputFile, LineFeedsBecomeCrLfAtEverySize) {
    struct Case {
        const char* what;
        std::string text;
        std::string written;
    };
    const std::string long_run(200000, 'x');  // three times the buffer
    std::string line_feeds(70001, '\n');      // CR LF pairs across a buffer's end
    std::string pairs;
    for (std::size_t i = 0; i < line_feeds.size(); ++i) pairs += "\r\n";
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"one line", "a\nb", "a\r\nb"},
        {"line feeds at both ends", "\nab\n", "\r\nab\r\n"},
        {"a CR is kept as it is", "a\r\nb", "a\r\r\nb"},
        {"long text without line feed", long_run, long_run},
        {"only line feeds", line_feeds, pairs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TextOutputFile file;
        ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
        file.write(c.text);
        EXPECT_TRUE(file.close());
        const std::string written = read_file(dir.path() / "t.lst");
        EXPECT_EQ(written.size(), c.written.size());
        EXPECT_EQ(describe_difference(c.written, written), "");
    }
}

// Lines appended piece by piece, of every size up to LONGEST_LINE and now
// and then a run longer than the buffer, mixed with texts written through
// write() and write_lines(), many times the buffer's size.
TEST(TextOutputFile, AppendedLinesAndWrittenTextsKeepTheirOrder) {
    TempDir dir;
    TextOutputFile file;
    ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
    std::string expected;
    for (std::size_t i = 0; expected.size() < 6 * 65536; ++i) {
        const std::size_t size = i % 50 == 49 ? 70000 : (i * 37) % (LONGEST_LINE + 1);
        std::string line(size, static_cast<char>('a' + i % 26));
        if (size >= 2) line.replace(size - 2, 2, "\r\n");
        if (size >= 6) line[size / 2] = 'Z';
        put_in_pieces(file, line, i);
        expected += line;
        if (i % 5 == 0) {
            file.write("w\n");
            expected += "w\r\n";
        }
        if (i % 7 == 0) {
            file.write_lines("lines\r\n");
            expected += "lines\r\n";
        }
    }
    EXPECT_TRUE(file.close());
    const std::string written = read_file(dir.path() / "t.lst");
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(describe_difference(expected, written), "");
}

// A device that takes no bytes: the buffered text cannot be written, and
// close() tells.
TEST(TextOutputFile, FailedWriteShowsOnClose) {
    TextOutputFile file;
    if (!file.create("/dev/full")) GTEST_SKIP() << "no /dev/full";
    put_in_pieces(file, "00001:0000\r\n");
    file.write("text\n");
    EXPECT_FALSE(file.close());
    // A file created again starts without the old failure.
    TempDir dir;
    ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
    file.write("ok\n");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file(dir.path() / "t.lst"), "ok\r\n");
}

// Without a file, text handed over is dropped however much of it there is;
// a file created afterwards holds only its own text.
TEST(TextOutputFile, WithoutFileTextIsDropped) {
    TextOutputFile file;
    const std::string line(LONGEST_LINE, 'z');
    for (std::size_t i = 0; i < 500; ++i) put_in_pieces(file, line, i);
    file.write("dropped\n");
    EXPECT_TRUE(file.close());
    TempDir dir;
    ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
    put_in_pieces(file, "kept\r\n", 1);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file(dir.path() / "t.lst"), "kept\r\n");
    // After close, too.
    put_in_pieces(file, line, 2);
    file.write("dropped\n");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file(dir.path() / "t.lst"), "kept\r\n");
}

}  // namespace
