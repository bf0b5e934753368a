// The manual pages must format cleanly under both formatters a reader may
// have: groff with every warning enabled (-ww, output discarded with -z) and
// mandoc's checker at warning level. Either one printing anything means a
// broken macro, a bad escape, an unbalanced font change or a header that a
// man viewer cannot read (an unparsable date, say).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct CommandResult {
    std::string output;  // standard output and standard error together
    int status = -1;     // exit status, or -1 when the command did not exit normally
};

CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 512> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// Runs a formatter on a page and requires it to succeed without a word.
void expect_silent(const std::string& program, const std::string& arguments, const char* page) {
    if (!installed(program)) GTEST_SKIP() << program << " is not installed";
    const std::string path = std::string(KESTRIVE_SOURCE_DIR "/doc/") + page;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";

    const CommandResult result = run_command(program + " " + arguments + " '" + path + "'");
    EXPECT_EQ(result.output, "") << program << " printed diagnostics for " << path;
    EXPECT_EQ(result.status, 0) << program << " failed on " << path;
}

class ManPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManPage, GroffReportsNothing) {
    expect_silent("groff", "-man -ww -z", GetParam());
}

TEST_P(ManPage, MandocLintReportsNothing) {
    expect_silent("mandoc", "-Tlint -W warning", GetParam());
}

// "kestrive-dis.1" is named "kestrive_dis" in the test name.
std::string page_test_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string name(info.param);
    name.erase(name.find('.'));
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage, ::testing::Values("kestrive.1", "kestrive-dis.1", "kestrive-sim.1", "kestrive-tape.1", "kestrive-isa.7"), page_test_name);

}  // namespace
