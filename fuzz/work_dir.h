// The private scratch directory of a fuzz harness: in /dev/shm when it can
// be written (no disk traffic), else in the system's temporary directory,
// named PREFIX-PID-XXXXXX. Directories that crashed runs of the same
// harness left behind (for a look at their files) are removed first, once
// their process is gone.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrive::fuzzing {

inline std::filesystem::path make_work_dir(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    const std::string lead = prefix + "-";
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(lead, 0) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + lead.size(), &end, 10);
        if (pid > 0 && *end == '-' && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
    const std::string templ = (base / (lead + std::to_string(getpid()) + "-XXXXXX")).string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        std::perror("fuzz harness: mkdtemp");
        std::abort();
    }
    return fs::path(buffer.data());
}

}  // namespace kestrive::fuzzing
