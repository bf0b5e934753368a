#include "sim/debugger.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "base/diagnostics.h"
#include "base/hex_text.h"
#include "sim/model_run.h"
#include "sim/options.h"
#include "sim/report.h"

namespace kestrive::sim {

bool StreamInput::read(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {

// The terminal through libedit's readline interface: the prompt, line
// editing, and a history of the non-empty lines for the arrow keys.
class TerminalInput final : public LineInput {
public:
    bool read(std::string& line) override {
        char* text = readline(std::string(DEBUG_PROMPT).c_str());
        if (text == nullptr) {
            // End of input (^D): the shell's prompt starts on a line of its own.
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return false;
        }
        line = text;
        if (!line.empty()) add_history(text);
        std::free(text);
        return true;
    }
};

constexpr std::string_view PROGRAM_NAME = "kestrive-sim: ";
constexpr std::string_view DEFAULT_DUMP_LENGTH = "16";

constexpr std::uint8_t CALL_OPCODE = row_named("CALL").opcode;
constexpr std::uint8_t RTN_OPCODE = row_named("RTN").opcode;

constexpr std::string_view HELP_TEXT =
    "step [N]      (s) runs N instructions (default 1), a trace line each\n"
    "next          (n) as step, but a CALL or CAL runs until it returns\n"
    "finish        runs until the current routine returns\n"
    "continue      (c) runs until a breakpoint or a stop\n"
    "until VALUE   runs until PC is VALUE, a breakpoint or a stop\n"
    "break VALUE   (b) stops before the instruction at VALUE\n"
    "delete [VALUE] removes the breakpoint at VALUE, or every one\n"
    "info breaks   lists the breakpoints\n"
    "regs          (r) the state block\n"
    "x VALUE[:LEN] LEN bytes of memory from VALUE (default 16)\n"
    "iram          internal RAM 00 to 5F\n"
    "set REG=VALUE sets a register or flag\n"
    "poke VALUE=HEX writes bytes into memory\n"
    "trace on|off  whether continue, until, finish and next show every instruction\n"
    "lcd           the model's LCD as text and its lit symbols (with --model)\n"
    "help          this list\n"
    "quit          (q) ends the session; the --expect checks run\n";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// What the machine was before an instruction ran, for the goals of the
// commands that run to a point.
struct Before {
    std::uint16_t pc = 0;
    std::uint8_t opcode = 0;
    std::uint8_t r = 0;
    bool stub = false;
};

// How a run of instructions shows them: every trace line (step); a line each
// only when tracing is on (continue); that and the line of the instruction
// that reaches the goal (next, finish, until).
enum class Show : std::uint8_t { EVERY, TRACED, GOAL };

class Session {
public:
    Session(DebugTarget& target, std::string& text, std::ostream& err)
        : target_(target), m_(target.machine), text_(text), err_(err), trace_(target.trace),
          breaks_(target.breaks.begin(), target.breaks.end()), once_(target.limits) {
        // Each instruction runs alone; the session counts the limits and
        // tests its breakpoints itself.
        once_.max_steps = 1;
        once_.max_cycles = UINT64_MAX;
        once_.breaks.clear();
        // What one step writes is loaded for the steps after it.
        once_.written = &once_.loaded;
    }
    // once_ points into itself: a session stays where it was made.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Carries out one command line; false on quit.
    bool command(std::string_view line, std::size_t number) {
        line_number_ = number;
        line_ = trim(line);
        if (line_.empty() || line_.front() == '#') return true;
        std::size_t end = 0;
        while (end < line_.size() && !is_blank(line_[end])) ++end;
        std::string word(line_.substr(0, end));
        for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const std::string rest(trim(line_.substr(end)));

        if (word == "quit" || word == "q") return no_value(rest) ? false : true;
        if (word == "step" || word == "s") return step(rest), true;
        if (word == "next" || word == "n") return next(rest), true;
        if (word == "finish") return finish(rest), true;
        if (word == "continue" || word == "c") {
            if (no_value(rest)) advance(false, UINT64_MAX, nullptr, Show::TRACED);
            return true;
        }
        if (word == "until") return until(rest), true;
        if (word == "break" || word == "b") return add_break(rest), true;
        if (word == "delete") return delete_break(rest), true;
        if (word == "info") return info(rest), true;
        if (word == "regs" || word == "r") {
            if (no_value(rest)) append_state_block(text_, m_);
            return true;
        }
        if (word == "x") return examine(rest), true;
        if (word == "iram") {
            if (no_value(rest)) append_iram_lines(text_, m_);
            return true;
        }
        if (word == "set") return set(rest), true;
        if (word == "poke") return poke(rest), true;
        if (word == "trace") return trace(rest), true;
        if (word == "lcd") {
            if (!no_value(rest)) return true;
            if (target_.model == nullptr) return refuse("lcd: there is no LCD without --model"), true;
            text_ += lcd_text(*target_.model, m_);
            return true;
        }
        if (word == "help") {
            if (no_value(rest)) text_ += HELP_TEXT;
            return true;
        }
        return refuse(word + ": unknown command (help lists the commands)"), true;
    }

    DebugOutcome outcome() const { return {steps_, cycles_, good_stop_}; }

private:
    // One line on standard error; the session goes on.
    void refuse(const std::string& message) {
        err_ << PROGRAM_NAME << "line " << line_number_ << ": " << hex_escaped(message) << '\n';
    }

    // True when the command was given nothing after its name.
    bool no_value(const std::string& rest) {
        if (rest.empty()) return true;
        refuse(std::string(line_) + ": takes no value");
        return false;
    }

    bool address(const std::string& text, std::uint16_t& out) {
        if (text.empty()) {
            refuse(std::string(line_) + ": needs a VALUE");
            return false;
        }
        std::uint32_t value = 0;
        std::string error;
        if (!resolve_value(text, 0xFFFF, std::string(line_), target_.names, value, error)) {
            refuse(error);
            return false;
        }
        out = static_cast<std::uint16_t>(value);
        return true;
    }

    // The VALUEs of a command that the options also take (set, poke, x),
    // read as the options read them.
    bool resolve(const Options& options, ResolvedOptions& resolved) {
        std::string error;
        if (resolve_options(options, target_.names, resolved, error)) return true;
        refuse(error);
        return false;
    }

    void stop_line(cpu::StopReason reason) {
        append_stop_line(text_, reason, m_.pc, steps_, cycles_);
        good_stop_ = is_good_stop(reason);
    }

    // Runs the instruction at PC under the run's stop rules, adding its
    // trace line when traced. Gives the reason when a stop condition holds
    // (before it, the instruction did not run).
    std::optional<cpu::StopReason> execute(bool traced) {
        if (steps_ >= target_.limits.max_steps) return cpu::StopReason::STEPS;
        if (cycles_ >= target_.limits.max_cycles) return cpu::StopReason::CYCLES;
        cpu::RunResult result;
        if (traced) {
            target_.trace_lines.resume(m_);
            result = cpu::run(m_, once_, &target_.trace_lines);
        } else {
            result = cpu::run(m_, once_);
        }
        steps_ += result.steps;
        cycles_ += result.cycles;
        // With one instruction allowed, the step limit is what ends a run
        // in which nothing else held.
        if (result.reason != cpu::StopReason::STEPS) return result.reason;
        if (steps_ >= target_.limits.max_steps) return cpu::StopReason::STEPS;
        if (cycles_ >= target_.limits.max_cycles) return cpu::StopReason::CYCLES;
        return std::nullopt;
    }

    // Runs up to count instructions, until goal holds after one, a
    // breakpoint is before one (not the first when from_start, so that
    // continuing from a breakpoint runs the instruction at it), or a stop
    // condition holds, which writes the stop line (or the breakpoint's).
    // False when the run stopped.
    bool advance(bool after_first, std::uint64_t count, const std::function<bool(const Before&)>& goal, Show show) {
        for (std::uint64_t done = 0; done < count; ++done) {
            if ((after_first || done != 0) && breaks_.count(m_.pc) != 0) {
                stop_line(cpu::StopReason::BREAK);
                return false;
            }
            const Before before{m_.pc, m_.memory.read(m_.pc), m_.r,
                                !once_.stubs.empty() && once_.stubs[m_.pc]};
            const bool all = show == Show::EVERY || trace_;
            const bool traced = all || show == Show::GOAL;
            const std::size_t mark = text_.size();
            const std::optional<cpu::StopReason> stop = execute(traced);
            const bool reached = !stop && goal != nullptr && goal(before);
            if (traced && !all && !reached && text_.size() >= mark) text_.resize(mark);
            if (stop) {
                stop_line(*stop);
                return false;
            }
            if (reached) return true;
        }
        return true;
    }

    void step(const std::string& rest) {
        std::uint64_t count = 1;
        if (!rest.empty()) {
            const std::optional<std::uint64_t> n = parse_count(rest);
            if (!n || *n == 0) return refuse(std::string(line_) + ": " + rest + " is not a count of 1 or more");
            count = *n;
        }
        advance(false, count, nullptr, Show::EVERY);
    }

    void next(const std::string& rest) {
        if (!no_value(rest)) return;
        const std::uint8_t opcode = m_.memory.read(m_.pc);
        const bool call = opcode == CALL_OPCODE || opcode >= CAL_OPCODE;
        const std::uint8_t level = m_.r;
        if (!advance(false, 1, nullptr, Show::EVERY) || !call) return;
        // The call ran and pushed its return address; R back at its level
        // means it has returned.
        advance(true, UINT64_MAX, [&](const Before&) { return m_.r == level; }, Show::GOAL);
    }

    void finish(const std::string& rest) {
        if (!no_value(rest)) return;
        const std::uint8_t level = m_.r;
        // The routine returns with the RTN (or a stub's return) that takes
        // R above where it was: what it pushed since is popped too.
        advance(false, UINT64_MAX,
                [&](const Before& b) { return (b.stub || b.opcode == RTN_OPCODE) && m_.r > level; }, Show::GOAL);
    }

    void until(const std::string& rest) {
        std::uint16_t target = 0;
        if (!address(rest, target)) return;
        advance(false, UINT64_MAX, [&](const Before&) { return m_.pc == target; }, Show::GOAL);
    }

    void add_break(const std::string& rest) {
        std::uint16_t at = 0;
        if (address(rest, at)) breaks_.insert(at);
    }

    void delete_break(const std::string& rest) {
        if (rest.empty()) {
            breaks_.clear();
            return;
        }
        std::uint16_t at = 0;
        if (!address(rest, at)) return;
        if (breaks_.erase(at) == 0) {
            std::string message = std::string(line_) + ": no breakpoint at ";
            append_hex4(message, at);
            refuse(message);
        }
    }

    void info(const std::string& rest) {
        if (rest != "breaks") return refuse(std::string(line_) + ": expected info breaks");
        if (breaks_.empty()) text_ += "no breakpoints\n";
        for (std::uint16_t at : breaks_) {
            text_ += "break ";
            append_hex4(text_, at);
            text_ += '\n';
        }
    }

    void examine(const std::string& rest) {
        if (rest.empty()) return refuse(std::string(line_) + ": needs a VALUE");
        Options options;
        const std::size_t colon = rest.rfind(':');
        DumpRequest dump;
        dump.address = colon == std::string::npos ? rest : std::string(trim(rest.substr(0, colon)));
        dump.length = colon == std::string::npos ? std::string(DEFAULT_DUMP_LENGTH)
                                                 : std::string(trim(rest.substr(colon + 1)));
        dump.argument = line_;
        if (dump.address.empty() || dump.length.empty())
            return refuse(std::string(line_) + ": expected VALUE or VALUE:LEN");
        options.dumps.push_back(std::move(dump));
        ResolvedOptions resolved;
        if (!resolve(options, resolved)) return;
        append_dump(text_, m_, resolved.dumps.front().address, resolved.dumps.front().length);
    }

    void set(const std::string& rest) {
        const std::size_t equals = rest.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == rest.size())
            return refuse(std::string(line_) + ": expected REG=VALUE");
        const std::string name(trim(rest.substr(0, equals)));
        const std::optional<Register> reg = find_register(name);
        if (!reg) return refuse(std::string(line_) + ": unknown register " + name);
        if (*reg == Register::STEPS || *reg == Register::CYCLES)
            return refuse(std::string(line_) + ": " + std::string(register_name(*reg)) + " is a count, not a register");
        Options options;
        options.sets.push_back({*reg, std::string(trim(rest.substr(equals + 1))), std::string(line_), 0});
        ResolvedOptions resolved;
        if (!resolve(options, resolved)) return;
        set_register(m_, *reg, static_cast<std::uint16_t>(resolved.sets.front().value));
    }

    void poke(const std::string& rest) {
        const std::size_t equals = rest.rfind('=');
        if (equals == std::string::npos || equals == 0) return refuse(std::string(line_) + ": expected VALUE=HEX");
        const std::string hex(trim(rest.substr(equals + 1)));
        std::optional<std::vector<std::uint8_t>> bytes = parse_hex_bytes(hex);
        if (!bytes) return refuse(std::string(line_) + ": " + hex + " is not pairs of hex digits");
        Options options;
        options.pokes.push_back({std::string(trim(rest.substr(0, equals))), std::move(*bytes), std::string(line_), 0});
        ResolvedOptions resolved;
        if (!resolve(options, resolved)) return;
        const BytesAt& at = resolved.pokes.front();
        for (std::size_t i = 0; i < at.source->bytes.size(); ++i) {
            const auto address = static_cast<std::uint16_t>(at.address + i);
            load_byte(m_, target_.limits.map, address, at.source->bytes[i]);
            // A poked byte is loaded, as one of --poke is.
            if (!once_.loaded.empty()) once_.loaded[address] = true;
        }
    }

    void trace(const std::string& rest) {
        if (rest == "on") trace_ = true;
        else if (rest == "off") trace_ = false;
        else refuse(std::string(line_) + ": expected trace on or trace off");
    }

    DebugTarget& target_;
    cpu::Machine& m_;
    std::string& text_;
    std::ostream& err_;
    bool trace_;
    std::set<std::uint16_t> breaks_;
    cpu::RunLimits once_;
    std::uint64_t steps_ = 0;
    std::uint64_t cycles_ = 0;
    bool good_stop_ = true;
    std::size_t line_number_ = 0;
    std::string_view line_;
};

}  // namespace

std::unique_ptr<LineInput> standard_input_lines() {
    if (isatty(STDIN_FILENO) != 0) return std::make_unique<TerminalInput>();
    return std::make_unique<StreamInput>(std::cin);
}

DebugOutcome debug_session(DebugTarget& target, LineInput& input, std::string& text, std::ostream& out,
                           std::ostream& err) {
    Session session(target, text, err);
    std::string line;
    std::size_t number = 0;
    while (input.read(line)) {
        const bool go_on = session.command(line, ++number);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        text.clear();
        if (!go_on) break;
    }
    return session.outcome();
}

}  // namespace kestrive::sim
