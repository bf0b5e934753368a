// The buffered text file of the listing: line feeds become CR LF, texts of
// any size pass through a buffer of fixed size whole and in order, lines
// formatted in place at tail() join the texts written around them, a file
// that cannot take its bytes fails on close, and without a file all text
// is dropped while the buffer stays within its room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/files.h"
#include "support/run_program.h"

namespace {

using kestrive::TextOutputFile;
using namespace kestrive::testing;

// Stores text at the file's tail and commits it, as a line writer does.
void put_in_place(TextOutputFile& file, const std::string& text) {
    ASSERT_LE(text.size(), TextOutputFile::LINE_ROOM);
    char* at = file.tail();
    std::memcpy(at, text.data(), text.size());
    file.commit(at + text.size());
}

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

// Lines stored in place, of every size up to the room, mixed with texts
// written through write() and write_lines(), many times the buffer's size.
TEST(TextOutputFile, InPlaceLinesAndWrittenTextsKeepTheirOrder) {
    TempDir dir;
    TextOutputFile file;
    ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
    std::string expected;
    for (std::size_t i = 0; expected.size() < 6 * 65536; ++i) {
        const std::size_t size = (i * 37) % (TextOutputFile::LINE_ROOM + 1);
        std::string line(size, static_cast<char>('a' + i % 26));
        if (size >= 2) line.replace(size - 2, 2, "\r\n");
        put_in_place(file, line);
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
    put_in_place(file, "00001:0000\r\n");
    file.write("text\n");
    EXPECT_FALSE(file.close());
    // A file created again starts without the old failure.
    TempDir dir;
    ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
    file.write("ok\n");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file(dir.path() / "t.lst"), "ok\r\n");
}

// Without a file, text handed over is dropped and the tail keeps its room
// however much is formatted there; a file created afterwards holds only its
// own text.
TEST(TextOutputFile, WithoutFileTextIsDropped) {
    TextOutputFile file;
    const std::string line(TextOutputFile::LINE_ROOM, 'z');
    for (int i = 0; i < 500; ++i) put_in_place(file, line);
    file.write("dropped\n");
    EXPECT_TRUE(file.close());
    TempDir dir;
    ASSERT_TRUE(file.create((dir.path() / "t.lst").string()));
    put_in_place(file, "kept\r\n");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file(dir.path() / "t.lst"), "kept\r\n");
    // After close, too.
    put_in_place(file, line);
    file.write("dropped\n");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file(dir.path() / "t.lst"), "kept\r\n");
}

}  // namespace
