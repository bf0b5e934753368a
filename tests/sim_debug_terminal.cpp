// kestrive-sim --debug on a real terminal: a tmux pane runs the session,
// keys are sent to it and the screen is read back. Skipped where tmux is
// not installed (.ci/run installs it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace kestrive::testing;

namespace {

// The output of a shell command.
std::string output_of(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A tmux server of its own (its own socket), so that no other session is
// touched; the server ends with the object.
class Pane {
public:
    explicit Pane(const fs::path& dir) : socket_("kestrive-test-" + std::to_string(getpid())) {
        tmux("new-session -d -s debug -x 120 -y 40 -c " + quoted(dir.string()) + " " +
             quoted("exec " + quoted(KESTRIVE_SIM_BINARY) + " --debug calc.asm 2>/dev/null"));
    }
    ~Pane() { tmux("kill-server"); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    void keys(const std::string& keys) { tmux("send-keys -t debug " + keys); }
    std::string screen() { return output_of("tmux -L " + socket_ + " capture-pane -p -t debug 2>/dev/null"); }

    // Waits up to ten seconds for the screen to hold part count times.
    std::string wait_for(const std::string& part, std::size_t count = 1) {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            text = screen();
            if (count_of(text, part) >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return text;
    }

private:
    void tmux(const std::string& arguments) {
        const std::string command = "tmux -L " + socket_ + " " + arguments + " >/dev/null 2>&1";
        (void)std::system(command.c_str());
    }

    std::string socket_;
};

TEST(DebugTerminal, PromptsAndRecallsTheLastLineWithTheUpArrow) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    fs::copy(KESTRIVE_EXAMPLES_DIR, dir.path() / "examples", fs::copy_options::recursive);
    Pane pane(dir.path() / "examples");

    // The screen keeps no blanks at the ends of lines: the prompt's own
    // blank shows only before a command.
    std::string text = pane.wait_for("(ksim)");
    ASSERT_NE(text.find("(ksim)"), std::string::npos) << "no prompt on the screen:\n" << text;

    // CMD of calc.asm holds the command byte '+'.
    pane.keys("'x CMD:1' Enter");
    text = pane.wait_for("8000: 2B");
    ASSERT_EQ(count_of(text, "8000: 2B"), 1u) << text;

    // The arrow brings the line back onto the prompt; Enter runs it again.
    pane.keys("Up");
    text = pane.wait_for("(ksim) x CMD:1", 2);
    EXPECT_EQ(count_of(text, "(ksim) x CMD:1"), 2u) << "the line was not recalled:\n" << text;
    pane.keys("Enter");
    text = pane.wait_for("(ksim)", 3);
    EXPECT_EQ(count_of(text, "8000: 2B"), 2u) << text;
    EXPECT_EQ(count_of(text, "(ksim)"), 3u) << "a third prompt after the recalled line:\n" << text;
    pane.keys("q Enter");
}

}  // namespace
