// The simulator's manual page must format cleanly: groff with every warning
// enabled and mandoc's checker at warning level print nothing and succeed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// KESTRIVE_SOURCE_DIR has to be a macro giving a string literal, because the path is put together
// by joining adjacent literals.
const char* const SIM_MANPAGE = KESTRIVE_SOURCE_DIR "/doc/kestrive-sim.1";

// Runs one checker on the page through the shell, with standard error merged into standard output
// so that diagnostics on either stream land in output. A checker that is not installed skips the
// test instead of failing it.
void expect_silent(const std::string& program, const std::string& arguments) {
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << program << " is not installed";
    ASSERT_TRUE(std::filesystem::is_regular_file(SIM_MANPAGE)) << SIM_MANPAGE << " is missing";
    const std::string command = program + " " + arguments + " '" + SIM_MANPAGE + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run: " << command;
    std::string output;
    std::array<char, 512> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
    // The pipe has been read to its end before this, so the checker could write everything; pclose
    // then waits for it and gives its wait status.
    const int status = pclose(pipe);
    EXPECT_EQ(output, "") << program << " printed diagnostics for " << SIM_MANPAGE;
    // WEXITSTATUS has a meaning only for a process that exited by itself, not for one ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << program << " failed on " << SIM_MANPAGE;
}

// With -z groff formats the page but prints none of it, so whatever is captured is a diagnostic.
TEST(SimManPage, GroffReportsNothing) { expect_silent("groff", "-man -ww -z"); }

TEST(SimManPage, MandocLintReportsNothing) { expect_silent("mandoc", "-Tlint -W warning"); }

}  // namespace
