/*
 * Runs a program in a child process, captures its two output streams in files, and offers helpers
 * to prepare, read and compare the files of a test. run_program forks, sets up the child's user,
 * directory and streams, waits for it, then reads the captures back and deletes them. The captures
 * lie beside the working directory and are named after it, so two runs in the same directory must
 * not overlap. Exit statuses 125, 126 and 127 also come from the child's own setup when a step
 * before the program's start fails.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kestrive::testing {

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("kestrive-test-" + std::to_string(gen()));
        // create_directory returns false for a directory that already exists, so a taken name
        // leads to another attempt and is never adopted.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away write permission on the directory, which would keep its entries
    // from being removed. Errors go to ec because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

RunResult run_kestrive(const fs::path& dir, const std::vector<std::string>& args) {
    return run_program(KESTRIVE_BINARY, dir, args);
}

RunResult run_kestrive_as(int user, const fs::path& dir, const std::vector<std::string>& args) {
    return run_program(KESTRIVE_BINARY, dir, args, user);
}

RunResult run_program(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
                      int user, const fs::path& input) {
    // Another user may not reach the build directory (a checkout in a home
    // directory of mode 0700, say): that run starts a copy of the program
    // from a scratch directory that every user can enter.
    std::optional<TempDir> scratch;
    std::string path = program;
    if (user >= 0) {
        // Declared outside this block, the scratch directory lasts until the child has been waited
        // for.
        scratch.emplace();
        fs::permissions(scratch->path(), fs::perms(0755));
        const fs::path copy = scratch->path() / fs::path(program).filename();
        fs::copy_file(program, copy);
        fs::permissions(copy, fs::perms(0755));
        path = copy.string();
    }
    // For a directory /tmp/x the captures are /tmp/x.console and /tmp/x.errors, so they neither
    // show up in list_files of it nor need write permission inside it.
    const fs::path out_path = dir.parent_path() / (dir.filename().string() + ".console");
    const fs::path err_path = dir.parent_path() / (dir.filename().string() + ".errors");
    RunResult result;
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The capture files are open before the user changes, so the run
        // can write them whatever its permissions.
        if (user >= 0) {
            const auto id = static_cast<uid_t>(user);
            // The user id has to change last: once superuser rights are gone, the groups can no
            // longer be set.
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 || setuid(id) != 0) _exit(125);
        }
        // From here on relative paths start at dir. The captures were opened before, but a
        // relative input or program path is looked up in dir.
        if (chdir(dir.c_str()) != 0) _exit(126);
        // Nothing to read unless an input is given: a program waiting for
        // input fails at once.
        int in_fd = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        if (fd < 0 || err_fd < 0 || in_fd < 0) _exit(126);
        dup2(fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        dup2(in_fd, STDIN_FILENO);
        close(fd);
        close(err_fd);
        close(in_fd);
        std::vector<char*> argv;
        argv.push_back(path.data());
        // execv wants writable strings, so the arguments are copied. The copies must not be
        // resized once their pointers are in argv.
        std::vector<std::string> copies = args;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails. _exit runs no destructors, so the child does not delete
        // the scratch directory that the parent still owns, nor does it flush stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A program ended by a signal leaves the status at -1.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.console = read_file(out_path);
    result.errors = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
    // A bare file name has an empty parent path and so nothing to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> list_files(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Lexically: a file may be a symbolic link, named by its own place.
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(dir).generic_string());
    }
    // Directory iteration has no specified order; sorting makes the result comparable with a fixed
    // list.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// Each line keeps its LF, unlike with lines_of, so "a" and "a\n" count as different lines.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string visible(std::string_view text) {
    std::string out;
    // As unsigned char, a byte such as C3 prints as \xC3; a negative char would be sign-extended
    // to eight digits. A backslash in the text is not escaped, so the result is for reading, not
    // for converting back.
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\f') out += "\\f";
        else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

std::string describe_difference(std::string_view expected, std::string_view actual) {
    if (expected == actual) return {};
    auto e = split_lines(expected);
    auto a = split_lines(actual);
    std::size_t n = std::max(e.size(), a.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view el = i < e.size() ? e[i] : std::string_view{"<no line>"};
        std::string_view al = i < a.size() ? a[i] : std::string_view{"<no line>"};
        if (el != al) {
            std::ostringstream ss;
            ss << "first difference at line " << (i + 1) << "\n  expected: " << visible(el)
               << "\n  actual:   " << visible(al) << "\n(expected " << expected.size() << " bytes, got "
               << actual.size() << ")";
            return ss.str();
        }
    }
    // Reached only when the one extra line of the longer text is itself "<no line>", without a
    // line end.
    return "texts differ";
}

}  // namespace kestrive::testing
