// End-to-end runs of kestrive-sim.
//
// Cases: each directory under tests/sim_cases is one run in a fresh
// directory.
//   args     the arguments, one per line
//   stdout   the expected standard output, byte for byte
//   stderr   the expected standard error, byte for byte (not checked when
//            the file is absent)
//   stderr_contains
//            fragments, one a line, that standard error must hold; it
//            must then be exactly one line
//   status   the expected exit status (0 when absent)
//   expected/
//            files the run must leave, byte for byte: an input listed
//            here must be left as it was, any other is one the run
//            writes (an --lcd picture)
//   stdin    the standard input of the run (empty when absent), such as
//            the commands of a --debug session
//   with_examples
//            (empty) the project's examples/ are copied into the run
//            directory as examples/, for a case that runs them as they are
//   anything else is an input, copied into the run directory first
// kestrive-sim writes no file but an --lcd picture (a source is assembled
// in memory): every run must leave the directory holding its inputs, the
// pictures of expected/ and nothing else.
//
// Examples: every examples/*.sim is run as `kestrive-sim @NAME.sim` in a
// copy of examples/; it must end with status 0 and no failed check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace kestrive::testing;

namespace {

std::vector<std::string> read_lines(const fs::path& file) { return lines_of(read_file(file)); }

std::vector<std::string> names_in(const fs::path& dir, bool directories, std::string_view extension) {
    std::vector<std::string> names;
    if (!fs::is_directory(dir)) return names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_directory() != directories) continue;
        if (!extension.empty() && entry.path().extension() != extension) continue;
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> case_names() {
    if (const char* only = std::getenv("KESTRIVE_SIM_CASE"); only != nullptr && *only != '\0') return {only};
    return names_in(KESTRIVE_SIM_CASES_DIR, true, "");
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

const std::set<std::string> META_FILES = {"args",     "stdout", "stderr", "stderr_contains",
                                           "status",   "expected", "stdin", "with_examples"};

class SimCase : public ::testing::TestWithParam<std::string> {};

TEST_P(SimCase, Run) {
    const fs::path case_dir = fs::path(KESTRIVE_SIM_CASES_DIR) / GetParam();
    ASSERT_TRUE(fs::is_directory(case_dir)) << "no case directory " << case_dir;
    TempDir run_dir;
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        if (META_FILES.count(entry.path().filename().string())) continue;
        fs::copy(entry.path(), run_dir.path() / entry.path().filename(), fs::copy_options::recursive);
    }
    if (fs::exists(case_dir / "with_examples"))
        fs::copy(KESTRIVE_EXAMPLES_DIR, run_dir.path() / "examples", fs::copy_options::recursive);
    const fs::path input = fs::exists(case_dir / "stdin") ? case_dir / "stdin" : fs::path();
    const std::vector<std::string> inputs = list_files(run_dir.path());
    const RunResult run =
        run_program(KESTRIVE_SIM_BINARY, run_dir.path(), read_lines(case_dir / "args"), -1, input);
    // The files of expected/ that were no input are what the run writes
    // (an --lcd picture); it writes nothing else.
    std::vector<std::string> leaves = inputs;
    if (fs::exists(case_dir / "expected")) {
        for (const std::string& name : list_files(case_dir / "expected"))
            if (std::find(leaves.begin(), leaves.end(), name) == leaves.end()) leaves.push_back(name);
        std::sort(leaves.begin(), leaves.end());
    }
    EXPECT_EQ(leaves, list_files(run_dir.path())) << "the run wrote other files";

    const std::string expected_out = read_file(case_dir / "stdout");
    EXPECT_EQ(expected_out, run.console) << "standard output: " << describe_difference(expected_out, run.console);
    if (fs::exists(case_dir / "stderr")) {
        const std::string expected_err = read_file(case_dir / "stderr");
        EXPECT_EQ(expected_err, run.errors) << "standard error: " << describe_difference(expected_err, run.errors);
    }
    if (fs::exists(case_dir / "stderr_contains")) {
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line: " << run.errors;
        for (const std::string& fragment : read_lines(case_dir / "stderr_contains"))
            EXPECT_NE(run.errors.find(fragment), std::string::npos) << fragment << " not in: " << run.errors;
    }
    int expected_status = 0;
    if (fs::exists(case_dir / "status")) expected_status = std::stoi(read_file(case_dir / "status"));
    EXPECT_EQ(expected_status, run.status) << "exit status; standard error: " << run.errors;
    if (fs::exists(case_dir / "expected")) {
        for (const std::string& name : list_files(case_dir / "expected")) {
            if (!fs::exists(run_dir.path() / name)) {
                ADD_FAILURE() << "missing file " << name;
                continue;
            }
            const std::string expected = read_file(case_dir / "expected" / name);
            const std::string actual = read_file(run_dir.path() / name);
            EXPECT_TRUE(expected == actual) << name << ": " << describe_difference(expected, actual);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimCase, ::testing::ValuesIn(case_names()), test_name);

// A source needs nothing of its directory but reading it: one in a
// directory that its user cannot write assembles and runs. Permission
// checks do not bind the superuser, so as root the run is made under the
// unprivileged user id 65534.
TEST(SimReadOnly, SourceInAReadOnlyDirectoryRuns) {
    const int user = geteuid() == 0 ? 65534 : -1;
    TempDir dir;
    write_file(dir.path() / "ro" / "prog.asm", "        ORG     $4000\n        LIA     5\n        RTN\n");
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(dir.path() / "ro" / "prog.asm", fs::perms(0644));
    ASSERT_EQ(0, chmod((dir.path() / "ro").c_str(), 0555));
    const RunResult run = run_program(KESTRIVE_SIM_BINARY, dir.path(), {"ro/prog.asm", "--expect", "A=5"}, user);
    chmod((dir.path() / "ro").c_str(), 0755);
    // 126: the ordinary user cannot reach the temporary directory at all.
    if (user >= 0 && run.status == 126) GTEST_SKIP() << "the temporary directory is closed to user " << user;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.console, "stop=returned pc=0000 steps=2 cycles=8\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"ro/prog.asm"});
}

class SimExample : public ::testing::TestWithParam<std::string> {};

TEST_P(SimExample, ChecksHold) {
    TempDir run_dir;
    fs::copy(KESTRIVE_EXAMPLES_DIR, run_dir.path() / "examples", fs::copy_options::recursive);
    const std::vector<std::string> inputs = list_files(run_dir.path());
    const RunResult run = run_program(KESTRIVE_SIM_BINARY, run_dir.path() / "examples", {"@" + GetParam()});
    EXPECT_EQ(run.status, 0) << run.console << run.errors;
    // A clean assembly shows nothing and leaves no listing or object file.
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(inputs, list_files(run_dir.path())) << "the run wrote files";
    EXPECT_EQ(run.console.find("expected "), std::string::npos) << run.console;
    EXPECT_EQ(run.console.rfind("stop=", 0), 0u) << run.console;
}

// The README shows what the drawing examples print with --show-lcd, and
// their pictures under doc/: each block is what the command before it
// prints, and each picture is the LCD that its example leaves.
TEST(SimReadme, LcdExamplesShowWhatTheReadmeShows) {
    const std::string readme = read_file(fs::path(KESTRIVE_SOURCE_DIR) / "README.md");
    const std::string command_start = "```\n./build/kestrive-sim --model ";
    std::size_t shown = 0;
    for (std::size_t at = readme.find(command_start); at != std::string::npos;
         at = readme.find(command_start, at + 1)) {
        const std::size_t line_end = readme.find('\n', at + 4);
        const std::string command = readme.substr(at + 4, line_end - at - 4);
        if (command.find("--show-lcd") == std::string::npos) continue;
        const std::size_t block = readme.find("```\n", readme.find("```\n", line_end) + 4);
        ASSERT_NE(block, std::string::npos) << command;
        const std::size_t block_end = readme.find("```\n", block + 4);
        const std::string expected = readme.substr(block + 4, block_end - block - 4);
        // "./build/kestrive-sim ARGS": the arguments, run from the top of a
        // copy of the examples.
        std::vector<std::string> args;
        std::istringstream words(command.substr(command.find(' ') + 1));
        for (std::string word; words >> word;) args.push_back(word);
        TempDir run_dir;
        fs::copy(KESTRIVE_EXAMPLES_DIR, run_dir.path() / "examples", fs::copy_options::recursive);
        const RunResult run = run_program(KESTRIVE_SIM_BINARY, run_dir.path(), args);
        EXPECT_EQ(run.status, 0) << command << ": " << run.errors;
        EXPECT_EQ(run.console, expected) << command << ": " << describe_difference(expected, run.console);
        ++shown;
    }
    EXPECT_EQ(shown, 2u) << "the README shows two --show-lcd runs";

    const std::string picture_start = "./build/kestrive-sim --model ";
    std::size_t pictures = 0;
    for (std::size_t at = readme.find(picture_start); at != std::string::npos;
         at = readme.find(picture_start, at + 1)) {
        const std::string command = readme.substr(at, readme.find('\n', at) - at);
        const std::size_t lcd = command.find(" --lcd doc/");
        if (lcd == std::string::npos) continue;
        std::istringstream words(command.substr(command.find(' ') + 1));
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        // The run checks the stored picture instead of writing it.
        const auto option = std::find(args.begin(), args.end(), "--lcd");
        *option = "--expect-lcd";
        *(option + 1) = (fs::path(KESTRIVE_SOURCE_DIR) / *(option + 1)).string();
        TempDir run_dir;
        fs::copy(KESTRIVE_EXAMPLES_DIR, run_dir.path() / "examples", fs::copy_options::recursive);
        const RunResult run = run_program(KESTRIVE_SIM_BINARY, run_dir.path(), args);
        EXPECT_EQ(run.status, 0) << command << ": " << run.console << run.errors;
        ++pictures;
    }
    EXPECT_EQ(pictures, 2u) << "the README shows two pictures";
}

INSTANTIATE_TEST_SUITE_P(Examples, SimExample, ::testing::ValuesIn(names_in(KESTRIVE_EXAMPLES_DIR, false, ".sim")),
                         test_name);

}  // namespace
