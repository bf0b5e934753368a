// End-to-end cases: each directory under tests/cases is one run of the
// assembler in a fresh directory.
//
//   args       the command-line arguments, one per line (the source first)
//   script     instead of args: several runs, one per line, each the
//              program (kestrive or kestrive-dis) and its arguments
//              separated by blanks; every run but the last must exit 0
//   console    the expected standard output, byte for byte (of all runs)
//   stderr     the expected standard error of all runs, byte for byte
//              (empty when the file is absent)
//   status     the expected exit status of the (last) run (0 when absent)
//   expected/  the files the run must leave, byte for byte
//   same       pairs of files, "A B" on a line, that the runs must leave
//              with equal contents
//   produced   files the runs must leave, one per line, their contents
//              checked by other means (a pair of same)
//   derive     expected files made from another file instead of stored:
//              "FILE FROM OLD NEW" on a line, FILE (as under expected/)
//              must hold the text of FROM (relative to the case
//              directory) with every OLD replaced by NEW
//   links      links made in the run directory after the inputs are
//              copied: "symbolic NAME TARGET" or "hard NAME TARGET" on a
//              line (git keeps no hard links, and a copied symbolic link
//              would be a copy of its file)
//   anything else is an input, copied into the run directory first
//
// After the run the directory must hold exactly the inputs and the files of
// expected/: a file that is not expected (an object file after a failure,
// say) fails the case. A file of expected/ may be a symbolic link to the
// same file of another case, so that a long listing is stored once.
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

const std::set<std::string> META_FILES = {"args", "script",   "console", "stderr",  "status",
                                          "expected", "same", "produced", "derive", "links"};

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

std::vector<std::string> read_args(const fs::path& file) { return lines_of(read_file(file)); }

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The text with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The runs of a case: its script, or the one run of kestrive with args.
RunResult run_case(const fs::path& case_dir, const fs::path& run_dir) {
    if (!fs::exists(case_dir / "script")) return run_kestrive(run_dir, read_args(case_dir / "args"));
    RunResult all;
    const std::vector<std::string> lines = read_args(case_dir / "script");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::vector<std::string> args = words(lines[k]);
        if (args.empty()) continue;
        const std::string program = args.front() == "kestrive-dis" ? KESTRIVE_DIS_BINARY : KESTRIVE_BINARY;
        if (args.front() != "kestrive" && args.front() != "kestrive-dis") {
            ADD_FAILURE() << "unknown program " << args[0];
        }
        args.erase(args.begin());
        RunResult one = run_program(program, run_dir, args);
        all.console += one.console;
        all.errors += one.errors;
        all.status = one.status;
        if (k + 1 < lines.size()) {
            EXPECT_EQ(one.status, 0) << "run " << (k + 1) << ": " << lines[k];
        }
    }
    return all;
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
    if (fs::exists(case_dir / "links")) {
        for (const std::string& line : read_args(case_dir / "links")) {
            const std::vector<std::string> link = words(line);
            if (link.empty()) continue;
            ASSERT_TRUE(link.size() == 3 && (link[0] == "symbolic" || link[0] == "hard"))
                << "a line of links must be symbolic|hard NAME TARGET: " << line;
            if (link[0] == "symbolic") fs::create_symlink(link[2], run_dir.path() / link[1]);
            else fs::create_hard_link(run_dir.path() / link[2], run_dir.path() / link[1]);
        }
    }
    for (const auto& f : list_files(run_dir.path())) must_exist.insert(f);
    std::vector<std::string> expected_files;
    if (fs::exists(case_dir / "expected")) {
        expected_files = list_files(case_dir / "expected");
        for (const auto& f : expected_files) must_exist.insert(f);
    }

    // Expected texts by file name: those of expected/, then the derived ones.
    std::vector<std::pair<std::string, std::string>> expected_texts;
    for (const auto& f : expected_files) expected_texts.emplace_back(f, read_file(case_dir / "expected" / f));
    if (fs::exists(case_dir / "derive")) {
        for (const std::string& line : read_args(case_dir / "derive")) {
            const std::vector<std::string> rule = words(line);
            if (rule.empty()) continue;
            ASSERT_EQ(rule.size(), 4u) << "a line of derive must be FILE FROM OLD NEW: " << line;
            ASSERT_TRUE(fs::is_regular_file(case_dir / rule[1])) << "derive: no file " << rule[1];
            expected_texts.emplace_back(rule[0], replace_all(read_file(case_dir / rule[1]), rule[2], rule[3]));
            must_exist.insert(rule[0]);
        }
    }

    std::vector<std::pair<std::string, std::string>> same;
    if (fs::exists(case_dir / "same")) {
        for (const std::string& line : read_args(case_dir / "same")) {
            const std::vector<std::string> pair = words(line);
            if (pair.empty()) continue;
            ASSERT_EQ(pair.size(), 2u) << "a line of same must name two files: " << line;
            same.emplace_back(pair[0], pair[1]);
            must_exist.insert(pair[0]);
            must_exist.insert(pair[1]);
        }
    }
    std::vector<std::string> produced;
    if (fs::exists(case_dir / "produced")) {
        for (const std::string& line : read_args(case_dir / "produced")) {
            if (!line.empty()) produced.push_back(line);
        }
        must_exist.insert(produced.begin(), produced.end());
    }

    RunResult result = run_case(case_dir, run_dir.path());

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

    for (const auto& [f, expected] : expected_texts) {
        fs::path actual_path = run_dir.path() / f;
        if (!fs::exists(actual_path)) {
            ADD_FAILURE() << "missing output file " << f;
            continue;
        }
        std::string actual = read_file(actual_path);
        EXPECT_TRUE(expected == actual) << f << ": " << describe_difference(expected, actual);
    }
    for (const auto& [a, b] : same) {
        if (!fs::exists(run_dir.path() / a) || !fs::exists(run_dir.path() / b)) {
            ADD_FAILURE() << "missing output file " << a << " or " << b;
            continue;
        }
        const std::string first = read_file(run_dir.path() / a);
        const std::string second = read_file(run_dir.path() / b);
        EXPECT_TRUE(first == second) << a << " and " << b << " differ: " << describe_difference(first, second);
    }
    for (const auto& f : produced) {
        if (!fs::exists(run_dir.path() / f)) ADD_FAILURE() << "missing output file " << f;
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
