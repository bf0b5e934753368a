// The transcripts in the assembler's manual page are what the program
// prints: each example is taken from the page itself (the source it shows,
// then the console, listing or standard-error text it shows for that
// source) and compared with a real run, so the page cannot drift from the
// program unnoticed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/png_pixels.h"
#include "support/run_program.h"

using namespace kestrive::testing;

namespace {

std::string page_text(const char* page = "kestrive.1") {
    return read_file(std::string(KESTRIVE_SOURCE_DIR "/doc/") + page);
}

// The roff escapes that the example blocks use, as the characters they
// stand for.
std::string unescape(std::string line) {
    const std::vector<std::pair<std::string, std::string>> escapes = {
        {"\\(aq", "'"}, {"\\-", "-"}, {"\\&", ""}, {"\\e", "\\"},
        {"\\[u2580]", "\u2580"}, {"\\[u2584]", "\u2584"}, {"\\[u2588]", "\u2588"}};
    for (const auto& [escape, text] : escapes) {
        for (std::size_t at = line.find(escape); at != std::string::npos; at = line.find(escape, at + text.size()))
            line.replace(at, escape.size(), text);
    }
    return line;
}

// The lines of the first .EX block after the first line of the page that
// contains `marker`, unescaped. Empty when there is none.
std::vector<std::string> example_after(const std::string& page, const std::string& marker) {
    std::vector<std::string> lines;
    std::size_t at = page.find(marker);
    if (at == std::string::npos) return lines;
    at = page.find("\n.EX\n", at);
    if (at == std::string::npos) return lines;
    at += 5;
    for (std::size_t end = page.find('\n', at); end != std::string::npos; end = page.find('\n', at)) {
        std::string line = page.substr(at, end - at);
        if (line == ".EE") return lines;
        lines.push_back(unescape(line));
        at = end + 1;
    }
    return {};
}

// The lines joined with `ending` after each. A line that begins with
// exactly `indent` blanks continues the line before it: the page broke it
// there, and on the terminal one blank stands in its place.
std::string joined(const std::vector<std::string>& lines, const std::string& ending, std::size_t indent = 0) {
    std::vector<std::string> whole;
    const std::string blanks(indent, ' ');
    for (const std::string& line : lines) {
        const bool continues = indent != 0 && !whole.empty() && line.compare(0, indent, blanks) == 0 &&
                               line.size() > indent && line[indent] != ' ';
        if (continues) {
            whole.back() += ' ';
            whole.back() += line.substr(indent);
        }
        else whole.push_back(line);
    }
    std::string text;
    for (const std::string& line : whole) text += line + ending;
    return text;
}

TEST(ManPageExamples, CleanRunListingByteForByte) {
    const std::string page = page_text();
    const std::vector<std::string> source = example_after(page, "\nWith the source\n");
    const std::vector<std::string> listing = example_after(page, "\nthe listing reads\n");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(listing.empty());
    TempDir dir;
    write_file(dir.path() / "PROG.ASM", joined(source, "\n"));
    RunResult run = run_kestrive(dir.path(), {"PROG.ASM"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.errors);
    const std::string expected = joined(listing, "\r\n");
    const std::string actual = read_file(dir.path() / "PROG.lst");
    EXPECT_EQ(expected, actual) << describe_difference(expected, actual);
}

TEST(ManPageExamples, JumpOutOfReachConsoleAndStandardError) {
    const std::string page = page_text();
    const std::vector<std::string> source = example_after(page, "out of reach stops the run in pass 2.");
    std::vector<std::string> console = example_after(page, "\n.PP\ngives\n.PP\n");
    const std::vector<std::string> errors = example_after(page, "Standard error receives one line, shown here in two");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(console.empty());
    ASSERT_FALSE(errors.empty());
    ASSERT_EQ("$ kestrive far.asm", console.front());
    console.erase(console.begin());
    TempDir dir;
    write_file(dir.path() / "far.asm", joined(source, "\n"));
    RunResult run = run_kestrive(dir.path(), {"far.asm"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(joined(console, "\n"), run.console);
    EXPECT_EQ(joined(errors, "\n", 2), run.errors);
}

TEST(ManPageExamples, JumpHints) {
    const std::vector<std::string> details = example_after(page_text(), "the details read");
    const std::vector<std::string> lines = {"JRNZM   $4010", "JRNZP   $4101"};
    const std::string text = joined(details, "\n", 2);
    const std::vector<std::string> hints = lines_of(text);
    ASSERT_EQ(lines.size(), hints.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TempDir dir;
        write_file(dir.path() / "prog.asm", "        ORG     $4000\n        " + lines[i] + "\n");
        RunResult run = run_kestrive(dir.path(), {"prog.asm"});
        EXPECT_EQ(1, run.status) << lines[i];
        EXPECT_EQ("prog.asm:2: error 018: Operand Range Over: " + hints[i] + "\n", run.errors);
    }
}

// The page's lines with an unknown mnemonic, each assembled after an ORG,
// give the details the page shows, one for one.
TEST(ManPageExamples, UnknownMnemonicHints) {
    const std::string page = page_text();
    const std::vector<std::string> lines = example_after(page, "the mnemonic as written, followed by the hints");
    const std::vector<std::string> details = lines_of(joined(example_after(page, "\ntheir details read\n"), "\n", 2));
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.size(), details.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TempDir dir;
        write_file(dir.path() / "prog.asm", "        ORG     $4000\n" + lines[i] + "\n");
        RunResult run = run_kestrive(dir.path(), {"prog.asm"});
        EXPECT_EQ(1, run.status) << lines[i];
        EXPECT_EQ("prog.asm:2: error 017: Operation Type Mismatch: " + details[i] + "\n", run.errors);
    }
}

TEST(ManPageExamples, UsageSynopsis) {
    const std::vector<std::string> usage = example_after(page_text(), "this usage synopsis follows");
    ASSERT_FALSE(usage.empty());
    const std::string expected = joined(usage, "\n", 4);
    TempDir dir;
    RunResult help = run_kestrive(dir.path(), {"-h"});
    EXPECT_EQ(1, help.status);
    EXPECT_EQ(expected, help.errors);
    RunResult bare = run_kestrive(dir.path(), {});
    EXPECT_EQ(1, bare.status);
    EXPECT_EQ("kestrive: error: Invalid Source File Name.: no source file given\n" + expected, bare.errors);
}

// The worked example of kestrive-sim's MODELS section: the source it shows,
// run as it says, prints the stop line and the LCD it shows (whose lines
// the page cuts after the last dark dot), and writes a picture of the size
// it gives.
TEST(ManPageExamples, SimulatorModelsWorkedExample) {
    const std::string page = page_text("kestrive-sim.1");
    const std::vector<std::string> source = example_after(page, "\n.I hello.asm\nholds");
    const std::vector<std::string> shown = example_after(page, "hello.png hello.asm\"\nwrites");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(shown.empty());
    TempDir dir;
    write_file(dir.path() / "hello.asm", joined(source, "\n"));
    const std::string picture = (dir.path() / "hello.png").string();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(kestrive::sim::simulator_main({"--model", "1401", "--show-lcd", "--lcd", picture,
                                             (dir.path() / "hello.asm").string()},
                                            out, err),
              0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    std::string trimmed;
    for (std::string line : lines_of(out.str())) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        trimmed += line + "\n";
    }
    EXPECT_EQ(trimmed, joined(shown, "\n"));
    const kestrive::testing::PngPixels pixels = kestrive::testing::decode_png(read_file(picture));
    EXPECT_EQ(pixels.error, "");
    const std::string size = std::to_string(pixels.width) + " \\(mu " + std::to_string(pixels.height) + " pixels";
    EXPECT_NE(page.find(".I hello.png\nof " + size), std::string::npos) << size;
}

// kestrive-tape's page: the source it shows, then every command of its
// EXAMPLES transcripts run in order in one directory, each with the
// standard output the page shows after it and exit status 0.
TEST(ManPageExamples, TapeTranscripts) {
    const std::string page = page_text("kestrive-tape.1");
    const std::size_t examples = page.find("\n.SH EXAMPLES\n");
    ASSERT_NE(std::string::npos, examples);
    const std::string section = page.substr(examples, page.find("\n.SH ", examples + 1) - examples);
    const std::vector<std::string> source = example_after(section, "With the source");
    ASSERT_FALSE(source.empty());
    TempDir dir;
    write_file(dir.path() / "prog.asm", joined(source, "\n"));
    const std::string build = std::filesystem::path(KESTRIVE_BINARY).parent_path().string();
    std::size_t commands = 0;
    for (std::size_t at = section.find("\n.EX\n"); at != std::string::npos; at = section.find("\n.EX\n", at + 1)) {
        const std::vector<std::string> lines = example_after(section.substr(at), "\n.EX\n");
        if (lines.empty() || lines.front().rfind("$ ", 0) != 0) continue;
        for (std::size_t i = 0; i < lines.size();) {
            const std::string command = lines[i].substr(2);
            std::string expected;
            for (++i; i < lines.size() && lines[i].rfind("$ ", 0) != 0; ++i) expected += lines[i] + "\n";
            RunResult run = run_program("/bin/sh", dir.path(), {"-c", "PATH='" + build + "':$PATH; " + command});
            EXPECT_EQ(0, run.status) << command << ": " << run.errors;
            EXPECT_EQ(expected, run.console) << command;
            ++commands;
        }
    }
    EXPECT_EQ(4u, commands);
}

}  // namespace
