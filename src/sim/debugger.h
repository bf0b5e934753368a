// The --debug session: commands read a line at a time run the loaded
// machine an instruction or a routine at a time, stop at breakpoints and
// show or change the state, in the output formats of a plain run.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "cpu/machine.h"
#include "models/model.h"
#include "sim/setup.h"

namespace kestrive::sim {

// What a terminal session shows before each command line.
inline constexpr std::string_view DEBUG_PROMPT = "(ksim) ";

// Where the session's command lines come from.
class LineInput {
public:
    virtual ~LineInput() = default;
    // The next line without its line end; false at the end of input.
    virtual bool read(std::string& line) = 0;
};

// Lines of a stream, with no prompt: a session from a pipe or a file.
class StreamInput final : public LineInput {
public:
    explicit StreamInput(std::istream& in) : in_(in) {}
    bool read(std::string& line) override;

private:
    std::istream& in_;
};

// The session's standard input: the terminal with a prompt, line editing
// and history when it is one, else its lines as they come.
std::unique_ptr<LineInput> standard_input_lines();

// Writes the trace line of each instruction the session runs, in the
// format of --trace, at the end of the session's text.
class SessionTrace : public cpu::TraceSink {
public:
    // Called before instructions run: the session's commands may have
    // changed memory or PC since the last line.
    virtual void resume(const cpu::Machine& machine) = 0;
};

// The machine as the plain run would start it, and what the session needs
// around it.
struct DebugTarget {
    cpu::Machine& machine;
    // The run's stop rules (the step and cycle limits count over the whole
    // session).
    const cpu::RunLimits& limits;
    NameSource names;
    // The breakpoints the session starts with.
    std::vector<std::uint16_t> breaks;
    // Whether continue, until, finish and next show every instruction.
    bool trace = false;
    SessionTrace& trace_lines;
    // The pocket computer of --model, whose LCD the lcd command shows; none
    // without it.
    const models::Model* model = nullptr;
};

// How the session left the machine: the counters over all its commands and
// the reason of the last stop, if the run ever stopped.
struct DebugOutcome {
    std::uint64_t steps = 0;
    std::uint64_t cycles = 0;
    // Whether the last stop was one a plain run ends well with (returned,
    // halted, the step limit, a breakpoint); true when the run never
    // stopped.
    bool good_stop = true;
};

// Runs commands from input until its end or quit. Results go to text,
// which is written to out after each command; a bad command or value
// writes one line to err and the session goes on.
DebugOutcome debug_session(DebugTarget& target, LineInput& input, std::string& text, std::ostream& out,
                           std::ostream& err);

}  // namespace kestrive::sim
