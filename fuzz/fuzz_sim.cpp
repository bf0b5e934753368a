// libFuzzer harness for the simulator: random images run from random state
// for a bounded number of steps, and random command lines of kestrive-sim.
//
// Byte 0 picks the mode.
//
// Even: a run of the CPU model, on flat memory or on the memory map of the
// machine model that bits 1-4 of byte 0 pick (0 none, else the n-th model).
//   bytes 1-4    P, Q, R (7 bits kept), flag bits: 0 C, 1 Z, 2 flat,
//                3 trace, 4 Xin, 5-7 number of stubs (0 to 7)
//   bytes 5-10   DP, PC (high byte first), step limit (1 to 4096, high first)
//   bytes 11-13  INA, INB and TEST inputs
//   bytes 14-15  cycle limit / 16 (high byte first), 0 meaning none
//   then 2 bytes per stub address, 128 bytes of internal RAM, and the rest
//   the image, placed from PC (wrapping past FFFF).
// The run must end with a known stop reason within its limits, leave the
// pointers 7-bit wide, stop on ROM, illegal and unmodelled opcodes exactly
// where the rules say, and give a state block (and with trace, trace lines)
// of the fixed shape. On a model, no byte outside its memory may change,
// and its LCD must give a grid of the model's size whose pictures read
// back as the same grid.
//
// Odd: a command line of kestrive-sim on an image file. The rest of the
// input is split at zero bytes: the first part is the image (written as
// prog.bin or prog.hex by bit 1 of byte 0), the others are option names
// picked from a table by their first byte and values taken from their other
// bytes. The program name is always one of the harness's files and no
// argument file is given, so nothing outside the private directory is read
// or written: the value of --lcd only picks .pbm or .png for a picture in
// that directory, and that of --expect-lcd is the content of a picture
// written there. A cycle limit comes last, so every run ends. The exit status
// must be 0 or 1; bad input gives one line on standard error and no
// output, a run gives output starting with the stop line.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "work_dir.h"
#include "cpu/machine.h"
#include "disasm/decode.h"
#include "sim/debugger.h"
#include "sim/report.h"
#include "sim/simulator.h"
#include "isa/isa.h"
#include "models/model.h"
#include "pictures/picture.h"

namespace fs = std::filesystem;
using namespace kestrive;

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz_sim: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "PC=XXXX DP=XXXX P=XX Q=XX R=XX C=b Z=b": the shape, character by
// character ('h' a hex digit, 'b' 0 or 1).
constexpr std::string_view REGISTER_SHAPE = "PC=hhhh DP=hhhh P=hh Q=hh R=hh C=b Z=b";

bool matches(std::string_view text, std::string_view shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'h' && !is_hex(text[i])) return false;
        if (shape[i] == 'b' && text[i] != '0' && text[i] != '1') return false;
        if (shape[i] != 'h' && shape[i] != 'b' && shape[i] != text[i]) return false;
    }
    return true;
}

void check_state_block(const std::string& block) {
    std::istringstream lines(block);
    std::string line;
    std::getline(lines, line);
    if (!matches(line, REGISTER_SHAPE)) fail("state line malformed", line);
    for (int row = 0; row < 6; ++row) {
        std::getline(lines, line);
        std::string shape = "IRAM " + std::string(1, "012345"[row]) + "0:";
        for (int i = 0; i < 16; ++i) shape += " hh";
        if (!matches(line, shape)) fail("IRAM line malformed", line);
    }
    std::getline(lines, line);
    if (!matches(line, "OUT IA=hh IB=hh F0=hh C=hh")) fail("OUT line malformed", line);
    if (std::getline(lines, line)) fail("state block too long", block);
}

class CheckedTrace final : public cpu::TraceSink {
public:
    void executed(const cpu::Machine& machine, std::uint16_t pc0, std::uint32_t cycles) override {
        const DecodedInstruction decoded = decode_in_memory(machine.memory.bytes(), pc0);
        std::string line;
        sim::append_trace_line(line, pc0, {}, decoded.text, machine, cycles);
        const std::size_t bar = line.find(" | ");
        if (line.size() < 20 || !is_hex(line[0]) || line.substr(4, 2) != "  " || bar == std::string::npos)
            fail("trace line malformed", line);
        if (!matches(std::string_view(line).substr(bar + 3, REGISTER_SHAPE.size()), REGISTER_SHAPE))
            fail("trace registers malformed", line);
        if (line.back() != '\n' || line.find("cyc=" + std::to_string(cycles) + "\n") == std::string::npos)
            fail("trace cycles malformed", line);
        ++lines;
    }
    std::uint64_t lines = 0;
};

// What a run on a model leaves: ROM and unmapped space as they were, and
// an LCD whose grid, text and pictures agree.
void check_model(const models::Model& model, const cpu::MemoryMap& map, const cpu::FlatMemory& before,
                 const cpu::Machine& m) {
    for (std::uint32_t a = 0; a < cpu::MEMORY_SIZE; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        if (!map.holds_memory(address) && before.read(address) != m.memory.read(address))
            fail("a write outside the model's memory landed");
        if (map.at(address) == cpu::Access::UNMAPPED && m.memory.read(address) != 0)
            fail("unmapped space holds a byte");
    }
    const Grid grid = models::display_grid(model, m.memory.bytes(), m.out_c);
    const Grid blank = models::blank_grid(model);
    if (grid.width != blank.width || grid.height != blank.height) fail("grid of the wrong size");
    const std::vector<std::string_view> lit = models::lit_symbols(model, m.memory.bytes(), m.out_c);
    const bool on = models::display_is_on(model, m.out_c);
    if (!on && (grid != blank || !lit.empty())) fail("something shows while the display is off");
    const std::string text = pictures::block_text(grid);
    if (static_cast<int>(std::count(text.begin(), text.end(), '\n')) != (grid.height + 1) / 2)
        fail("block text of the wrong height", text);
    std::string error;
    const std::optional<Grid> from_pbm = pictures::read_pbm(pictures::pbm_bytes(grid), error);
    if (!from_pbm || *from_pbm != grid) fail("PBM picture does not read back", error);
    const int scale = 1 + m.out_c % 3;
    const std::optional<Grid> from_png =
        pictures::read_png(pictures::png_bytes(grid, scale), grid.width, grid.height, error);
    if (!from_png || *from_png != grid) fail("PNG picture does not read back", error);
}

void run_model(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 1;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    cpu::Machine m;
    m.p = next() & 0x7F;
    m.q = next() & 0x7F;
    m.r = next() & 0x7F;
    const std::uint8_t bits = next();
    m.c = bits & 1;
    m.z = (bits >> 1) & 1;
    m.dp = static_cast<std::uint16_t>(next() << 8);
    m.dp = static_cast<std::uint16_t>(m.dp | next());
    m.pc = static_cast<std::uint16_t>(next() << 8);
    m.pc = static_cast<std::uint16_t>(m.pc | next());
    std::uint32_t step_limit = static_cast<std::uint32_t>(next()) << 8;
    step_limit = (step_limit | next()) % 4096 + 1;
    m.in_a = next();
    m.in_b = next();
    m.test_byte = next();
    m.xin = (bits >> 4) & 1;
    std::uint32_t cycle_units = static_cast<std::uint32_t>(next()) << 8;
    cycle_units |= next();

    cpu::RunLimits limits;
    limits.flat = (bits >> 2) & 1;
    limits.max_steps = step_limit;
    limits.max_cycles = cycle_units == 0 ? UINT64_MAX : std::uint64_t{cycle_units} * 16;
    limits.return_r = m.r;
    const int stubs = bits >> 5;
    if (stubs != 0) limits.stubs.assign(cpu::MEMORY_SIZE, false);
    for (int i = 0; i < stubs; ++i) {
        std::uint16_t address = static_cast<std::uint16_t>(next() << 8);
        address = static_cast<std::uint16_t>(address | next());
        limits.stubs[address] = true;
    }
    for (std::size_t i = 0; i < cpu::IRAM_SIZE; ++i) m.iram[i] = next();
    const std::span<const models::Model> all = models::all_models();
    const std::size_t pick = (data[0] >> 1) % (all.size() + 1);
    const models::Model* model = pick == 0 ? nullptr : &all[pick - 1];
    const cpu::MemoryMap map = model != nullptr ? models::memory_map(*model) : cpu::MemoryMap{};
    if (model != nullptr) limits.map = &map;
    for (std::size_t i = 0; at < size; ++i) {
        const auto address = static_cast<std::uint16_t>(m.pc + i);
        if (model != nullptr) map.place(m.memory, address, data[at++]);
        else m.memory.write(address, data[at++]);
    }
    const cpu::FlatMemory before = m.memory;

    CheckedTrace trace;
    const bool tracing = (bits >> 3) & 1;
    const cpu::RunResult result = cpu::run(m, limits, tracing ? &trace : nullptr);

    if (result.steps > limits.max_steps) fail("more steps than the limit");
    if (tracing && trace.lines != result.steps) fail("trace lines and steps differ");
    if (m.p > 0x7F || m.q > 0x7F || m.r > 0x7F) fail("pointer wider than 7 bits");
    const bool stub_here = !limits.stubs.empty() && limits.stubs[m.pc];
    const std::int16_t row = OPCODE_ROW_OF_BYTE[m.memory.read(m.pc)];
    switch (result.reason) {
    case cpu::StopReason::ROM:
        if (model != nullptr) {
            if (map.holds_memory(m.pc) || stub_here) fail("rom stop in the model's memory");
        } else if (limits.flat || m.pc >= 0x2000 || stub_here) {
            fail("rom stop outside the ROM rule");
        }
        break;
    case cpu::StopReason::ILLEGAL:
        if (row >= 0 || stub_here) fail("illegal stop on an opcode with a row");
        break;
    case cpu::StopReason::UNMODELLED:
        if (m.memory.read(m.pc) != 0x72) fail("unmodelled stop on another opcode");
        break;
    case cpu::StopReason::STEPS:
        if (result.steps != limits.max_steps) fail("steps stop before the limit");
        break;
    case cpu::StopReason::CYCLES:
        if (result.cycles < limits.max_cycles) fail("cycles stop before the limit");
        break;
    case cpu::StopReason::RETURNED:
    case cpu::StopReason::HALTED: break;
    default: fail("unknown stop reason");
    }
    if (model != nullptr) check_model(*model, map, before, m);
    std::string out;
    sim::append_stop_line(out, result.reason, m.pc, result.steps, result.cycles);
    if (out.rfind("stop=", 0) != 0) fail("stop line malformed", out);
    std::string block;
    sim::append_state_block(block, m);
    check_state_block(block);
}

// Option names the command-line mode picks from.
constexpr std::array<std::string_view, 28> OPTIONS = {
    "--load",  "--entry",  "--flat",  "--stub",  "--set",   "--iram",    "--poke",
    "--in-a",  "--in-b",   "--test-byte", "--xin", "--steps", "--trace", "--state",
    "--dump",  "--expect", "--expect-mem", "--expect-iram", "--cycles", "--bogus", "-",
    "--break", "--model", "--show-lcd", "--expect-symbols", "--lcd-scale", "--lcd", "--expect-lcd",
};

fs::path g_work_dir;

void remove_work_dir() {
    std::error_code ec;
    fs::remove_all(g_work_dir, ec);
}

const fs::path& work_directory() { return g_work_dir; }

void run_command_line(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
            if (parts.size() > 24) break;
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    const bool as_hex = (data[0] >> 1) & 1;
    const fs::path program = work_directory() / (as_hex ? "prog.hex" : "prog.bin");
    std::ofstream(program, std::ios::binary | std::ios::trunc) << parts[0];

    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        const std::string_view option = OPTIONS[static_cast<unsigned char>(part[0]) % OPTIONS.size()];
        arguments.emplace_back(option);
        if (part.size() <= 1) continue;
        // Pictures stay in the private directory: --lcd's value picks the
        // kind, --expect-lcd's is the picture's content.
        const bool png = (part[1] & 1) != 0;
        if (option == "--lcd") {
            arguments.push_back((work_directory() / (png ? "shot.png" : "shot.pbm")).string());
        } else if (option == "--expect-lcd") {
            const fs::path picture = work_directory() / (png ? "expect.png" : "expect.pbm");
            std::ofstream(picture, std::ios::binary | std::ios::trunc) << part.substr(2);
            arguments.push_back(picture.string());
        } else {
            arguments.push_back(part.substr(1));
        }
    }
    // A value left without its option would be taken as a second program;
    // one that reads as --lcd=PATH would write outside the directory.
    for (std::string& a : arguments) {
        if (!a.empty() && a.front() == '@') a.front() = '-';
        if (a.rfind("--lcd=", 0) == 0) a = "--bogus";
    }
    arguments.push_back(program.string());
    arguments.emplace_back("--cycles");
    arguments.emplace_back("20000");

    std::ostringstream out;
    std::ostringstream err;
    // A value taken as --debug starts a session: it gets one command that
    // runs on to the stop, never the fuzzer's own standard input.
    std::istringstream commands("continue\n");
    sim::StreamInput input(commands);
    const int status = sim::simulator_main(arguments, &input, out, err);
    if (status != 0 && status != 1) fail("exit status neither 0 nor 1");
    const std::string text = out.str();
    if (text.empty()) {
        if (status != 1) fail("no output but status 0");
        const std::string message = err.str();
        if (message.empty() || message.back() != '\n' || message.find('\n') != message.size() - 1)
            fail("bad input not reported in one line", message);
    } else if (text.rfind("usage: kestrive-sim", 0) == 0 || text.rfind("kestrive-sim KESTRIVE ", 0) == 0) {
        // A value such as -h or --version taken as an option: the help or
        // the version line instead of a run.
        if (status != 0 || !err.str().empty()) fail("help or version without status 0", err.str());
    } else if (text.find("stop=") == std::string::npos) {
        fail("output without a stop line", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_work_dir = kestrive::fuzzing::make_work_dir("kestrive-fuzz-sim");
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if ((data[0] & 1) == 0) {
        run_model(data, size);
    } else {
        run_command_line(data, size);
    }
    return 0;
}
