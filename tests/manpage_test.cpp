// The manual pages must format cleanly: groff with every warning enabled
// (-ww) and output discarded (-z) prints nothing and succeeds, and so does
// mandoc's lint for kestrive-dis. Any message means a broken macro, a bad
// escape or an unbalanced font change.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool installed(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct ToolRun {
    std::string output;
    int status = -1;
};

ToolRun run_tool(const std::string& command) {
    ToolRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 512> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) run.output.append(chunk.data(), got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string page(const char* name) { return std::string(KESTRIVE_SOURCE_DIR "/doc/") + name; }

class ManPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManPage, GroffReportsNothing) {
    if (!installed("groff")) GTEST_SKIP() << "groff is not installed";
    const std::string path = page(GetParam());
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
    const ToolRun run = run_tool("groff -man -ww -z '" + path + "'");
    EXPECT_EQ(run.output, "") << "groff printed diagnostics for " << path;
    EXPECT_EQ(run.status, 0) << "groff failed on " << path;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage, ::testing::Values("kestrive.1", "kestrive-dis.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("dis") != std::string::npos ? "KestriveDis"
                                                                                              : "Kestrive";
                         });

TEST(ManPageLint, MandocReportsNothingForKestriveDis) {
    if (!installed("mandoc")) GTEST_SKIP() << "mandoc is not installed";
    const std::string path = page("kestrive-dis.1");
    const ToolRun run = run_tool("mandoc -Tlint '" + path + "'");
    EXPECT_EQ(run.output, "") << "mandoc printed diagnostics for " << path;
    EXPECT_EQ(run.status, 0);
}

}  // namespace
