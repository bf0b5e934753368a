// The manual page must format cleanly: groff with every warning enabled
// (-ww) and output discarded (-z) prints nothing and succeeds. Any message
// means a broken macro, a bad escape or an unbalanced font change.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* const MANPAGE = KESTRIVE_SOURCE_DIR "/doc/kestrive.1";

bool groff_installed() {
    return std::system("command -v groff >/dev/null 2>&1") == 0;
}

TEST(ManPageFormat, GroffReportsNothing) {
    if (!groff_installed()) GTEST_SKIP() << "groff is not installed";
    ASSERT_TRUE(std::filesystem::is_regular_file(MANPAGE)) << MANPAGE << " is missing";

    const std::string command = std::string("groff -man -ww -z '") + MANPAGE + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run: " << command;
    std::string output;
    std::array<char, 512> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
    const int status = pclose(pipe);

    EXPECT_EQ(output, "") << "groff printed diagnostics for " << MANPAGE;
    ASSERT_TRUE(WIFEXITED(status)) << "groff did not exit normally";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "groff failed on " << MANPAGE;
}

}  // namespace
