// Running the built assembler in a private directory, for end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrive::testing {

struct RunResult {
    int status = -1;      // exit status, or -1 when the program did not exit normally
    std::string console;  // everything written to standard output
    std::string errors;   // everything written to standard error
};

// A fresh empty directory under the system's temporary directory, removed
// again when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the kestrive binary with the arguments in directory dir.
RunResult run_kestrive(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Runs a built program of the project, by its path, the same way. With a
// user id of 0 or more (the caller being the superuser), the program runs
// under that user and its group, for which permission checks apply; it
// then starts a copy of the program in a scratch directory open to every
// user, so that where the build lives does not matter. The standard input
// is the file input, or empty when none is given.
RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                      const std::vector<std::string>& args, int user = -1, const std::filesystem::path& input = {});

// Runs the kestrive binary as run_program does with a user id.
RunResult run_kestrive_as(int user, const std::filesystem::path& dir, const std::vector<std::string>& args);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Every regular file below dir, as paths relative to dir, sorted.
std::vector<std::string> list_files(const std::filesystem::path& dir);

// The text with CR, LF, tab, form feed and other control or non-ASCII bytes
// written as escapes; a LF also keeps its line break, so multi-line texts
// stay readable in a failure message.
std::string visible(std::string_view text);

// A readable account of the first difference between two byte strings
// (line number, both lines with control characters made visible), or the
// empty text when they are equal.
std::string describe_difference(std::string_view expected, std::string_view actual);

// The lines of a text, each without its line end; a last line without one
// counts too. Inline, so that the fuzz harnesses can use it without the
// program-running part of this file.
inline std::vector<std::string> lines_of(std::string_view text, std::string_view end_of_line = "\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(end_of_line, start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + end_of_line.size();
    }
    return lines;
}

// A short text formatted as printf formats it: at most 255 characters.
template <class... Values>
std::string format(const char* pattern, Values... values) {
    char text[256];
    const int n = std::snprintf(text, sizeof text, pattern, values...);
    if (n < 0) return {};
    return std::string(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
}

}  // namespace kestrive::testing
