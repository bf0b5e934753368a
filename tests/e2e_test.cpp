// End-to-end cases: each directory under tests/cases is one run of the
// assembler in a fresh directory.
//
//   args       the command-line arguments, one per line (the source first)
//   console    the expected standard output, byte for byte
//   stderr     the expected standard error, byte for byte (empty when the
//              file is absent)
//   status     the expected exit status (0 when the file is absent)
//   expected/  the files the run must leave, byte for byte
//   anything else is an input, copied into the run directory first
//
// After the run the directory must hold exactly the inputs and the files of
// expected/: a file that is not expected (an object file after a failure,
// say) fails the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace kestrive::testing;

namespace {

const std::set<std::string> META_FILES = {"args", "console", "stderr", "status", "expected"};

// All case directories, or only the one named by KESTRIVE_CASE (ctest runs
// each case as a test of its own that way).
std::vector<std::string> case_names() {
    if (const char* only = std::getenv("KESTRIVE_CASE"); only != nullptr && *only != '\0') return {only};
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(KESTRIVE_CASES_DIR)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> read_args(const fs::path& file) {
    std::string text = read_file(file);
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, Case) {
    const fs::path case_dir = fs::path(KESTRIVE_CASES_DIR) / GetParam();
    ASSERT_TRUE(fs::is_directory(case_dir)) << "no case directory " << case_dir;
    TempDir run_dir;

    std::set<std::string> must_exist;
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        std::string name = entry.path().filename().string();
        if (META_FILES.count(name)) continue;
        fs::copy(entry.path(), run_dir.path() / name, fs::copy_options::recursive);
    }
    for (const auto& f : list_files(run_dir.path())) must_exist.insert(f);
    std::vector<std::string> expected_files;
    if (fs::exists(case_dir / "expected")) {
        expected_files = list_files(case_dir / "expected");
        for (const auto& f : expected_files) must_exist.insert(f);
    }

    RunResult result = run_kestrive(run_dir.path(), read_args(case_dir / "args"));

    std::string expected_console = read_file(case_dir / "console");
    EXPECT_EQ(expected_console, result.console)
        << "console output: " << describe_difference(expected_console, result.console);
    std::string expected_errors;
    if (fs::exists(case_dir / "stderr")) expected_errors = read_file(case_dir / "stderr");
    EXPECT_EQ(expected_errors, result.errors)
        << "standard error: " << describe_difference(expected_errors, result.errors);
    int expected_status = 0;
    if (fs::exists(case_dir / "status")) expected_status = std::stoi(read_file(case_dir / "status"));
    EXPECT_EQ(expected_status, result.status) << "exit status";

    for (const auto& f : expected_files) {
        fs::path actual_path = run_dir.path() / f;
        if (!fs::exists(actual_path)) {
            ADD_FAILURE() << "missing output file " << f;
            continue;
        }
        std::string expected = read_file(case_dir / "expected" / f);
        std::string actual = read_file(actual_path);
        EXPECT_TRUE(expected == actual) << f << ": " << describe_difference(expected, actual);
    }
    std::vector<std::string> present = list_files(run_dir.path());
    for (const auto& f : present) {
        if (!must_exist.count(f)) ADD_FAILURE() << "unexpected output file " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
