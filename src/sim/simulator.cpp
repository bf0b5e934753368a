#include "sim/simulator.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/version.h"
#include "cpu/machine.h"
#include "disasm/decode.h"
#include "objects/object_reader.h"
#include "run/assemble.h"
#include "sim/debugger.h"
#include "sim/map_file.h"
#include "sim/model_run.h"
#include "sim/options.h"
#include "sim/report.h"
#include "sim/setup.h"
#include "symbols/constants.h"

namespace kestrive::sim {

namespace {

constexpr std::string_view PROGRAM = "kestrive-sim";
constexpr std::string_view PROGRAM_NAME = "kestrive-sim: ";
// Trace text is handed to the stream in pieces of about this size.
constexpr std::size_t TRACE_FLUSH_SIZE = 1 << 16;

// The program's bytes, where the run starts, and its map when it was
// assembled from source.
struct LoadedProgram {
    // An empty list is valid and leaves the machine's memory as it was constructed.
    std::vector<ObjectSegment> segments;
    std::uint16_t entry = 0;
    // Empty for object files, which makes the final resolving refuse any name.
    std::optional<std::vector<MapEntry>> map;
};

// BAD_INPUT comes with a message for the caller to print. ASSEMBLY_FAILED does not, because
// assemble_source was given the error stream itself.
enum class LoadResult : std::uint8_t { LOADED, BAD_INPUT, ASSEMBLY_FAILED };

// where is set to the origin of the argument at fault: --load, or the
// program's name; a damaged object file is no argument's fault.
LoadResult load_program(const Options& options, const ResolvedOptions& resolved, std::ostream& err,
                        LoadedProgram& program, std::string& error, Origin& where) {
    const std::optional<ObjectFormat> format = object_format_of_path(options.program);
    if (format && !options.definitions.empty()) {
        error = options.definitions.front() + ": a definition needs a source program to assemble";
        where = options.program_origin;
        return LoadResult::BAD_INPUT;
    }
    if (format != ObjectFormat::BIN && options.load) {
        error = options.load->argument + ": only a .bin program takes a load address";
        where = options.load->origin;
        return LoadResult::BAD_INPUT;
    }
    where = options.program_origin;
    if (format == ObjectFormat::BIN && !options.load) {
        error = options.program + ": a .bin program needs --load ADDR";
        return LoadResult::BAD_INPUT;
    }
    if (!format) {
        if (const std::optional<FileFailure> failure = check_readable(options.program)) {
            error = describe_failure(*failure, options.program);
            return LoadResult::BAD_INPUT;
        }
        AssembledProgram assembled;
        if (assemble_in_memory(options.program, options.definitions, err, assembled) != 0)
            return LoadResult::ASSEMBLY_FAILED;
        if (!assembled.image.empty()) program.segments.push_back({assembled.load_address, std::move(assembled.image)});
        program.entry = assembled.exec_address;
        program.map = std::move(assembled.map);
        return LoadResult::LOADED;
    }

    std::string contents;
    if (const std::optional<FileFailure> failure = read_whole_file(options.program, contents)) {
        error = describe_failure(*failure, options.program);
        return LoadResult::BAD_INPUT;
    }
    where = Origin{};
    if (*format == ObjectFormat::BIN && resolved.load + contents.size() > cpu::MEMORY_SIZE) {
        error = options.program + ": " + std::to_string(contents.size()) + " bytes from the load address run past FFFF";
        return LoadResult::BAD_INPUT;
    }
    ObjectReadResult read = read_object(*format, contents, resolved.load);
    if (!read.ok()) {
        error = describe_read_error(options.program, *read.error);
        return LoadResult::BAD_INPUT;
    }
    program.segments = std::move(read.segments);
    // Segments come in ascending order: the first holds the lowest address.
    program.entry = program.segments.empty() ? (*format == ObjectFormat::BIN ? resolved.load : 0)
                                             : program.segments.front().address;
    return LoadResult::LOADED;
}

// Writes one line per executed instruction. The bytes of each instruction
// are taken before it runs (at the end of the previous line), so an
// instruction that overwrites itself is shown as it was.
class TraceWriter final : public SessionTrace {
public:
    // labels, when given, names the targets of jumps, calls, PTC and CASE.
    TraceWriter(std::string& text, std::ostream& out, const std::vector<bool>& stubs, const cpu::Machine& machine,
                const LabelMap* labels)
        : text_(text), out_(out), stubs_(stubs), labels_(labels) {
        remember_next(machine);
    }

    void executed(const cpu::Machine& machine, std::uint16_t pc0, std::uint32_t cycles) override {
        if (!stubs_.empty() && stubs_[pc0]) {
            append_trace_line(text_, pc0, {}, "RTN ; stub", machine, cycles);
        } else {
            if (pc0 != next_pc_) fetch(machine, pc0);
            const std::span<const std::uint8_t> bytes(next_bytes_.data(), next_length_);
            if (labels_ == nullptr) {
                append_trace_line(text_, pc0, bytes, decode_instruction(bytes, pc0).text, machine, cycles);
            } else {
                append_trace_line(text_, pc0, bytes, named_text(bytes, pc0, machine), machine, cycles);
            }
        }
        remember_next(machine);
        if (text_.size() >= TRACE_FLUSH_SIZE) flush();
    }

    void resume(const cpu::Machine& machine) override { remember_next(machine); }

    // The last piece is usually below the flush size, so simulator_main calls this once more after
    // the run. Clearing the text lets the same string take the stop line next.
    void flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    // The instruction's text with the names of the map: the decoder names
    // the targets of jumps, calls and PTC; CAL's target is named here too,
    // and a CASE gets the name of the address it sent control to as a
    // comment, "CASE ; TWO", since its target stands in the table after it.
    std::string named_text(std::span<const std::uint8_t> bytes, std::uint16_t pc0, const cpu::Machine& machine) {
        DecodedInstruction decoded = decode_instruction(bytes, pc0, labels_);
        if (decoded.row < 0 || !decoded.complete) return decoded.text;
        const std::string_view mnemonic = decoded.mnemonic;
        if (mnemonic == "CAL" && decoded.target) {
            if (const auto found = labels_->find(*decoded.target); found != labels_->end())
                return std::string(mnemonic) + ' ' + found->second;
        } else if (mnemonic == "CASE") {
            if (const auto found = labels_->find(machine.pc); found != labels_->end())
                return decoded.text + " ; " + found->second;
        }
        return decoded.text;
    }

    void fetch(const cpu::Machine& machine, std::uint16_t address) {
        next_pc_ = address;
        next_length_ = std::min<std::uint8_t>(cpu::runtime_length(machine, address), next_bytes_.size());
        for (std::uint8_t i = 0; i < next_length_; ++i)
            next_bytes_[i] = machine.memory.read(static_cast<std::uint16_t>(address + i));
    }
    void remember_next(const cpu::Machine& machine) { fetch(machine, machine.pc); }

    std::string& text_;
    std::ostream& out_;
    const std::vector<bool>& stubs_;
    const LabelMap* labels_;
    std::uint16_t next_pc_ = 0;
    std::array<std::uint8_t, 4> next_bytes_{};
    std::uint8_t next_length_ = 0;
};

// The registers and flags that stubs set when they return, by address.
class StubResults final : public cpu::StubReturn {
public:
    explicit StubResults(const std::vector<StubResult>& results) {
        for (const StubResult& result : results) {
            std::vector<const RegisterValue*>& sets = by_address_[result.address];
            for (const RegisterValue& set : result.sets) sets.push_back(&set);
        }
    }

    void returned(cpu::Machine& machine, std::uint16_t address) override {
        const auto found = by_address_.find(address);
        if (found == by_address_.end()) return;
        for (const RegisterValue* set : found->second)
            set_register(machine, set->reg, static_cast<std::uint16_t>(set->value));
    }

private:
    std::map<std::uint16_t, std::vector<const RegisterValue*>> by_address_;
};

void append_register(std::string& out, Register reg, std::uint64_t value) {
    switch (reg) {
    case Register::X:
    case Register::Y:
    case Register::DP:
    case Register::PC: append_hex4(out, static_cast<std::uint16_t>(value)); break;
    case Register::C:
    case Register::Z: out += value != 0 ? '1' : '0'; break;
    case Register::STEPS:
    case Register::CYCLES: out += std::to_string(value); break;
    case Register::STOP: out += stop_reason_name(static_cast<cpu::StopReason>(value)); break;
    default: append_hex2(out, static_cast<std::uint8_t>(value)); break;
    }
}

void append_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) append_hex2(out, b);
}

// "FILE:LINE: " before a failing check from an argument file.
void append_location(std::string& out, const Origin& origin) {
    if (!origin.in_file()) return;
    out += origin.file;
    out += ':';
    out += std::to_string(origin.line);
    out += ": ";
}

// The checks of a run on a model: its pictures, read before the run, and
// its symbol sets.
struct ModelChecks {
    const models::Model* model = nullptr;
    std::vector<ExpectedPicture> pictures;
    const std::vector<SymbolsCheck>* symbols = nullptr;
};

// One line per failing check, in the order the checks were given. A check
// from the command line shows both values in the output's own form; one
// from an argument file names its line and shows the expected value as
// written (a name with its number after it), and the value found in
// decimal when the expected one was written in decimal.
std::string failed_checks(const ResolvedOptions& resolved, const ModelChecks& model_checks, const cpu::Machine& m,
                          const cpu::RunResult& result) {
    std::vector<std::pair<std::size_t, std::string>> failures;
    for (const RegisterValue& expect : resolved.expects) {
        std::uint64_t actual = 0;
        if (expect.reg == Register::STEPS) actual = result.steps;
        else if (expect.reg == Register::CYCLES) actual = result.cycles;
        else if (expect.reg == Register::STOP) actual = static_cast<std::uint64_t>(result.reason);
        else actual = register_value(m, expect.reg);
        if (actual == expect.value) continue;
        const Assignment& source = *expect.source;
        std::string line;
        append_location(line, source.origin);
        line += "expected ";
        line += register_name(expect.reg);
        line += '=';
        if (source.origin.in_file()) {
            line += source.value;
            std::uint16_t constant = 0;
            const bool is_count = expect.reg == Register::STEPS || expect.reg == Register::CYCLES;
            if (!is_count && parse_constant(source.value, constant) != OK) {
                line += " (";
                append_register(line, expect.reg, expect.value);
                line += ')';
            }
            line += " got ";
            if (written_in_decimal(source.value)) line += std::to_string(actual);
            else append_register(line, expect.reg, actual);
        } else {
            append_register(line, expect.reg, expect.value);
            line += " got ";
            append_register(line, expect.reg, actual);
        }
        failures.emplace_back(source.order, std::move(line));
    }
    // "expected mem AAAA=BYTES got BYTES", or "expected iram AA=...".
    const auto check_bytes = [&](const std::vector<BytesAt>& expects, const std::uint8_t* store, bool in_iram) {
        for (const BytesAt& expect : expects) {
            const std::vector<std::uint8_t>& wanted = expect.source->bytes;
            const std::span<const std::uint8_t> actual(store + expect.address, wanted.size());
            if (std::equal(wanted.begin(), wanted.end(), actual.begin())) continue;
            std::string line;
            append_location(line, expect.source->origin);
            line += in_iram ? "expected iram " : "expected mem ";
            if (expect.source->origin.in_file()) line += expect.source->address;
            else if (in_iram) append_hex2(line, static_cast<std::uint8_t>(expect.address));
            else append_hex4(line, expect.address);
            line += '=';
            append_bytes(line, wanted);
            line += " got ";
            append_bytes(line, actual);
            failures.emplace_back(expect.source->order, std::move(line));
        }
    };
    check_bytes(resolved.expect_mems, m.memory.bytes().data(), false);
    check_bytes(resolved.expect_irams, m.iram.data(), true);
    if (model_checks.model != nullptr) {
        const auto add = [&](std::string text, std::size_t order, const Origin& origin) {
            if (text.empty()) return;
            std::string line;
            append_location(line, origin);
            line += text;
            failures.emplace_back(order, std::move(line));
        };
        for (const ExpectedPicture& picture : model_checks.pictures)
            add(lcd_failure(picture, *model_checks.model, m), picture.source->order, picture.source->origin);
        for (const SymbolsCheck& check : *model_checks.symbols)
            add(symbols_failure(check, *model_checks.model, m), check.order, check.origin);
    }
    std::sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& failure : failures) {
        out += failure.second;
        out += '\n';
    }
    return out;
}

// Whether the run stopped where the program has no business: the ROM, an
// address that holds no byte, an opcode that is not run.
bool stopped_astray(cpu::StopReason reason) {
    return reason == cpu::StopReason::ROM || reason == cpu::StopReason::UNLOADED ||
           reason == cpu::StopReason::ILLEGAL || reason == cpu::StopReason::UNMODELLED;
}

// "control came to XXXX from YYYY (TEXT)", YYYY and TEXT being the last
// instruction executed, or "the run starts at XXXX" when none was. The run
// is repeated from the machine as it started up to the step before the
// last, so the last instruction is read from the bytes it ran with, even
// when it overwrote them; a plain run keeps nothing for this note.
std::string origin_note(cpu::Machine& start, const cpu::RunLimits& limits, const cpu::RunResult& result,
                        std::uint16_t stop_pc) {
    std::string note = "note: ";
    if (result.steps == 0) {
        note += "the run starts at ";
        append_hex4(note, stop_pc);
        return note;
    }
    cpu::RunLimits until = limits;
    until.max_steps = result.steps - 1;
    cpu::run(start, until);
    const std::uint16_t last = start.pc;
    const bool stub = !limits.stubs.empty() && limits.stubs[last];
    note += "control came to ";
    append_hex4(note, stop_pc);
    note += " from ";
    append_hex4(note, last);
    note += " (";
    note += stub ? std::string("RTN ; stub") : decode_in_memory(start.memory.bytes(), last).text;
    note += ')';
    return note;
}

// The message in one line: control characters that an argument may carry
// are written as \xNN. About an argument from an argument file, the line
// names that file and line instead of the program.
int refuse(std::ostream& err, const std::string& message, const Origin& where = Origin{}) {
    if (where.in_file())
        err << hex_escaped(where.file + ':' + std::to_string(where.line) + ": error: " + message) << '\n';
    else err << PROGRAM_NAME << hex_escaped(message) << '\n';
    return 1;
}

// The end of a run after its stop line, or of a session: the state block,
// the dumps and the failed checks, written in one go with what text holds.
// On a model, the run's warnings about the display mirrors come first, on
// standard error; the LCD picture is written before the text, and the
// LCD's text ends it.
int finish_run(std::string& text, const Options& options, const ResolvedOptions& resolved,
               const ModelChecks& model_checks, const cpu::Machine& start, const cpu::Machine& machine,
               const cpu::RunResult& result, bool good_stop, std::ostream& out, std::ostream& err) {
    const models::Model* model = model_checks.model;
    bool written = true;
    if (model != nullptr) {
        if (const std::string warning = mirror_warning(*model, start, machine); !warning.empty())
            err << PROGRAM_NAME << warning << '\n';
        std::string error;
        if (options.lcd && !write_lcd_picture(options, *model, machine, error)) {
            refuse(err, error);
            written = false;
        }
    }
    if (options.state) append_state_block(text, machine);
    for (const DumpRange& dump : resolved.dumps) append_dump(text, machine, dump.address, dump.length);
    const std::string failures = failed_checks(resolved, model_checks, machine, result);
    text += failures;
    if (model != nullptr && options.show_lcd) text += lcd_text(*model, machine);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // Results that never reached their reader are no success, whatever the
    // run did.
    if (!out) return refuse(err, "cannot write the standard output");
    return good_stop && failures.empty() && written ? 0 : 1;
}

}  // namespace

int simulator_main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return simulator_main(arguments, nullptr, out, err);
}

int simulator_main(const std::vector<std::string>& arguments, LineInput* input, std::ostream& out,
                   std::ostream& err) {
    std::string error;
    Origin where;
    std::vector<Argument> expanded;
    Options options;
    if (!expand_arguments(arguments, expanded, error, &where) || !parse_options(expanded, options, error, &where))
        return refuse(err, error, where);
    if (options.help || options.version) {
        if (options.help) out << help_text();
        else out << PROGRAM << ' ' << BANNER_TEXT << '\n';
        out.flush();
        return out ? 0 : refuse(err, "cannot write the standard output");
    }

    // Constants are checked before anything is read or assembled; names
    // once the program's map is known.
    ResolvedOptions resolved;
    if (!resolve_options(options, NameSource{nullptr, false}, resolved, error, &where))
        return refuse(err, error, where);

    // A model's pictures and symbol names are checked before anything is
    // read or assembled, as the constants are.
    ModelChecks model_checks;
    std::optional<cpu::MemoryMap> memory_map;
    if (options.model) {
        model_checks.model = models::find_model(options.model->value);
        model_checks.symbols = &options.expect_symbols;
        memory_map = models::memory_map(*model_checks.model);
        if (lcd_overwrites_an_input(options, error)) return refuse(err, error, options.lcd->origin);
        for (const SymbolsCheck& check : options.expect_symbols) {
            if (!check_symbol_names(check, *model_checks.model, error)) return refuse(err, error, check.origin);
        }
        for (const FileCheck& check : options.expect_lcds) {
            ExpectedPicture picture;
            if (!read_expected_picture(check, *model_checks.model, picture, error))
                return refuse(err, error, check.origin);
            model_checks.pictures.push_back(std::move(picture));
        }
    }
    const cpu::MemoryMap* map = memory_map ? &*memory_map : nullptr;

    // The maps of --map listings are read before the program: their names
    // follow the source's own, and the first of a name counts.
    std::vector<MapEntry> listed_names;
    for (const std::string& path : options.map_files) {
        if (!read_listing_map(path, listed_names, error)) return refuse(err, error);
    }

    LoadedProgram program;
    switch (load_program(options, resolved, err, program, error, where)) {
    case LoadResult::LOADED: break;
    case LoadResult::BAD_INPUT: return refuse(err, error, where);
    case LoadResult::ASSEMBLY_FAILED: return 1;
    }
    if (!options.map_files.empty()) {
        if (!program.map) program.map.emplace();
        program.map->insert(program.map->end(), listed_names.begin(), listed_names.end());
    }
    resolved = ResolvedOptions{};
    const NameSource names{program.map ? &*program.map : nullptr, true};
    if (!resolve_options(options, names, resolved, error, &where)) return refuse(err, error, where);

    if (model_checks.model != nullptr) {
        for (const std::string& warning : placement_warnings(*model_checks.model, *map, program.segments))
            err << PROGRAM_NAME << warning << '\n';
    }
    cpu::Machine machine;
    for (const ObjectSegment& segment : program.segments) {
        for (std::size_t i = 0; i < segment.bytes.size(); ++i)
            load_byte(machine, map, static_cast<std::uint16_t>(segment.address + i), segment.bytes[i]);
    }
    cpu::RunLimits limits;
    limits.max_steps = options.max_steps;
    limits.max_cycles = options.max_cycles;
    limits.flat = options.flat;
    limits.map = map;
    limits.return_r = prepare_machine(machine, resolved, program.entry, map);
    if (!resolved.stubs.empty()) {
        limits.stubs.assign(cpu::MEMORY_SIZE, false);
        for (std::uint16_t stub : resolved.stubs) limits.stubs[stub] = true;
    }
    StubResults stub_results(resolved.stub_results);
    if (!resolved.stub_results.empty()) limits.stub_return = &stub_results;
    if (!resolved.breaks.empty()) {
        limits.breaks.assign(cpu::MEMORY_SIZE, false);
        for (std::uint16_t at : resolved.breaks) limits.breaks[at] = true;
    }
    limits.loaded = loaded_addresses(program.segments, resolved);
    cpu::Machine start = machine;

    // With a map, trace lines name each address by the first name of the
    // map with that value.
    std::optional<LabelMap> labels;
    if (program.map) {
        labels.emplace();
        for (const MapEntry& entry : *program.map) labels->emplace(entry.value, entry.name);
    }
    std::string text;
    cpu::RunResult result;
    if (options.debug) {
        // The session ends at the end of its input or on quit; the checks
        // then run on the machine as it left it.
        TraceWriter trace(text, out, limits.stubs, machine, labels ? &*labels : nullptr);
        std::unique_ptr<LineInput> standard_input;
        if (input == nullptr) {
            standard_input = standard_input_lines();
            input = standard_input.get();
        }
        DebugTarget target{machine, limits, names, resolved.breaks, options.trace, trace, model_checks.model};
        const DebugOutcome outcome = debug_session(target, *input, text, out, err);
        result.steps = outcome.steps;
        result.cycles = outcome.cycles;
        return finish_run(text, options, resolved, model_checks, start, machine, result, outcome.good_stop, out, err);
    }
    if (options.trace) {
        TraceWriter trace(text, out, limits.stubs, machine, labels ? &*labels : nullptr);
        result = cpu::run(machine, limits, &trace);
        trace.flush();
    } else {
        result = cpu::run(machine, limits);
    }

    if (stopped_astray(result.reason)) err << PROGRAM_NAME << origin_note(start, limits, result, machine.pc) << '\n';
    append_stop_line(text, result.reason, machine.pc, result.steps, result.cycles);
    return finish_run(text, options, resolved, model_checks, start, machine, result, is_good_stop(result.reason), out,
                      err);
}

}  // namespace kestrive::sim
