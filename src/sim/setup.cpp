/*
 * Turns the option values, kept as text until now, into checked numbers, and puts a machine into
 * its starting state from them. Each VALUE goes through Resolver::value(), which tries a constant,
 * then an expression, then a single name of the map. While names.final is false, a value that
 * rests on a name is accepted as 0, so only a pass with final names gives numbers fit for
 * prepare_machine(). The lists of ResolvedOptions are appended to, so each pass needs a fresh one.
 */
#include "sim/setup.h"

#include "base/diagnostics.h"
#include "sim/report.h"
#include "symbols/constants.h"
#include "symbols/expression.h"

namespace kestrive::sim {

namespace {

constexpr std::uint8_t INITIAL_R = 0x5C;
// One past the last address. It does not fit 16 bits, which is why ends and limits are 32-bit
// here.
constexpr std::uint32_t MEMORY_END = 0x10000;
constexpr std::uint32_t MAX_DUMP_LENGTH = 0x10000;

// Any count of digits but 2 gives four. The casts drop higher bits, so the value must fit the
// width asked for.
std::string hex_text(std::uint32_t value, int digits) {
    std::string out;
    if (digits == 2) append_hex2(out, static_cast<std::uint8_t>(value));
    else append_hex4(out, static_cast<std::uint16_t>(value));
    return out;
}

// Resolves the values of one pass. It keeps references to the names and the error text and a
// pointer to the last origin, so these must outlive it. A method that returns false has set the
// message, and the origin when the caller asked for it, through fail(). The origin stays in force
// until the next at().
class Resolver {
public:
    Resolver(const NameSource& names, std::string& error, Origin* where)
        : names_(names), error_(error), where_(where) {}

    // The origin of the values resolved next, for their messages.
    Resolver& at(const Origin& origin) {
        origin_ = &origin;
        return *this;
    }

    // A VALUE at most max. False with the message set when it is refused.
    // A text without an operator or a parenthesis is a constant or one
    // name of the map, looked up by itself; any other text is an
    // expression, evaluated as the assembler evaluates an operand.
    bool value(const std::string& text, std::uint32_t max, const std::string& argument, std::uint32_t& out) {
        // Cleared for each value, because byte_run() and dump() read it right after their call. It
        // speaks of the last value only.
        deferred_ = false;
        std::uint16_t number = 0;
        const Status status = parse_constant(text, number);
        if (status == OK) return in_range(number, max, text, argument, out);
        // ERR_ILLEGAL_OPERAND is taken to mean that the text is no constant at all, and the search
        // goes on. Any other failure is reported as a constant out of range.
        if (status != ERR_ILLEGAL_OPERAND) return fail(argument + ": " + quoted(text) + " is out of range");
        if (is_expression(text)) return expression(text, max, argument, out);
        // The name cannot be looked up yet. The value 0 stands in for it, and the limit is left
        // unchecked until the pass with final names.
        if (!names_.final) {
            deferred_ = true;
            out = 0;
            return true;
        }
        if (names_.map == nullptr)
            return fail(argument + ": " + quoted(text) + " is not a constant, and an object file has no map of names");
        // The first entry with the name wins when the map holds it twice.
        for (const MapEntry& entry : *names_.map) {
            if (entry.name == text) return in_range(entry.value, max, text, argument, out);
        }
        return fail(argument + ": " + quoted(text) + " is neither a constant nor a name of the program's map");
    }

    bool byte(const std::string& text, const std::string& argument, std::uint8_t& out) {
        std::uint32_t number = 0;
        if (!value(text, 0xFF, argument, number)) return false;
        out = static_cast<std::uint8_t>(number);
        return true;
    }

    bool address(const std::string& text, const std::string& argument, std::uint16_t& out) {
        std::uint32_t number = 0;
        if (!value(text, 0xFFFF, argument, number)) return false;
        out = static_cast<std::uint16_t>(number);
        return true;
    }

    // ADDR=HEX whose bytes must all lie below end.
    bool byte_run(const ByteRun& run, std::uint32_t end, std::vector<BytesAt>& list) {
        // The limit end - 1 is the highest address allowed, FFFF for memory. The sum below is
        // wider than 16 bits, so it cannot wrap: with an end of 60 hex, three bytes at 5E give 61
        // and are refused as running past 5F.
        std::uint32_t start = 0;
        if (!value(run.address, end - 1, run.argument, start)) return false;
        // A deferred start is a 0 that says nothing about the real address, so the end of the run
        // is checked only once the name is known.
        if (!deferred_ && start + run.bytes.size() > end)
            return fail(run.argument + ": the bytes run past " + hex_text(end - 1, end > 0x100 ? 4 : 2));
        // The entry points at the run instead of copying its bytes, so the Options must outlive
        // the resolved lists.
        list.push_back({static_cast<std::uint16_t>(start), &run});
        return true;
    }

    bool assignment(const Assignment& a, std::vector<RegisterValue>& list) {
        std::uint64_t number = 0;
        // The counters bypass value(), whose constants hold 16 bits. They are decimal only, and a
        // count past 64 bits saturates instead of failing.
        if (a.reg == Register::STEPS || a.reg == Register::CYCLES) {
            const std::optional<std::uint64_t> count = parse_count(a.value);
            if (!count) return fail(a.argument + ": " + quoted(a.value) + " is not a decimal count");
            number = *count;
        } else if (a.reg == Register::STOP) {
            const std::optional<cpu::StopReason> reason = find_stop_reason(a.value);
            if (!reason)
                return fail(a.argument + ": " + quoted(a.value) + " is not a stop reason (" + stop_reason_names() + ")");
            // The reason is kept as the number of its enumerator, so that one list can hold
            // registers, counters and the stop reason.
            number = static_cast<std::uint64_t>(*reason);
        } else {
            std::uint32_t small = 0;
            if (!value(a.value, register_limit(a.reg), a.argument, small)) return false;
            number = small;
        }
        list.push_back({a.reg, number, &a});
        return true;
    }

    bool dump(const DumpRequest& request, std::vector<DumpRange>& list) {
        DumpRange range;
        if (!address(request.address, request.argument, range.address)) return false;
        // A decimal length may be 65536, one past what a VALUE holds.
        if (const std::optional<std::uint64_t> count = parse_count(request.length)) {
            if (*count == 0 || *count > MAX_DUMP_LENGTH)
                return fail(request.argument + ": the length must be 1 to 65536");
            range.length = static_cast<std::uint32_t>(*count);
        } else {
            if (!value(request.length, 0xFFFF, request.argument, range.length)) return false;
            // The flag now tells of the length, since value() cleared what the address had left.
            // Without this test, a length given as a name would be refused as 0 before the program
            // is loaded.
            if (!deferred_ && range.length == 0) return fail(request.argument + ": the length must be 1 to 65536");
        }
        list.push_back(range);
        return true;
    }

    // The largest value --set and --expect accept for a register. The 7F of P, Q and R matches the
    // mask in set_register(), so a value is refused here before it could be cut there. The
    // counters and the stop reason are handled in assignment() and never get this far.
    static std::uint32_t register_limit(Register reg) {
        switch (reg) {
        case Register::X:
        case Register::Y:
        case Register::DP:
        case Register::PC: return 0xFFFF;
        case Register::P:
        case Register::Q:
        case Register::R: return 0x7F;
        case Register::C:
        case Register::Z: return 1;
        default: return 0xFF;
        }
    }

private:
    // Whether the text holds an operator, a parenthesis or a suffix of the
    // assembler's expressions ("&" only past the first byte, where it is no
    // prefix of a constant).
    static bool is_expression(std::string_view text) {
        // Asked only after the text failed as a constant. LOOP&0F has its & past the first byte
        // and is an expression; &ZZ has it only at the front, so it is looked up as a name.
        return text.find_first_of("+-*/%|^<>=!().") != std::string_view::npos ||
               text.find('&', 1) != std::string_view::npos;
    }

    // Before loading, the names count as 0: an expression that uses one is
    // left for later, any other is checked now. After loading, a name the
    // map lacks is an error that names it.
    bool expression(const std::string& text, std::uint32_t max, const std::string& argument, std::uint32_t& out) {
        // Filled once, and only with final names. Until then the table stays empty, so every name
        // in an expression is an undefined one.
        if (names_.final && names_.map != nullptr && !table_ready_) {
            // A name the map holds twice keeps its first value, as the lookup
            // of a single name does.
            for (const MapEntry& entry : *names_.map) (void)table_.define(entry.name, entry.value);
            table_ready_ = true;
        }
        ExprResult result;
        ExprDiagnosis diagnosis;
        const Pass pass = names_.final ? Pass::SECOND : Pass::FIRST;
        const Status status = evaluate_expression(text, pass, table_, result, &diagnosis);
        // A name taken as 0 may have made a division by zero; a fault of
        // the syntax is refused at once.
        const bool named_later = pass == Pass::FIRST && !diagnosis.undefined_name.empty();
        // Before loading, 10/LEN divides by a LEN of 0 and fails, but the undefined name shows
        // that the fault may vanish later, so the value is deferred. 10/0 names nothing and is
        // refused in either pass.
        if (result.type == EXPR_UNDEFINED || (status == ERR_COULD_NOT_CALCULATE && named_later)) {
            deferred_ = true;
            out = 0;
            return true;
        }
        if (status != OK) {
            std::string message = argument + ": " + diagnosis.detail;
            if (names_.map == nullptr && status == ERR_UNDEFINED_LABEL)
                message += " (an object file has no map of names without --map)";
            return fail(std::move(message));
        }
        return in_range(result.value, max, text, argument, out);
    }

    bool from_file() const { return origin_ != nullptr && origin_->in_file(); }

    // The origin is dereferenced only when from_file() has found it set.
    std::string quoted(std::string_view text) const {
        return from_file() ? quoted_value(*origin_, text) : std::string(text);
    }

    // Returns false so that a caller can report and leave in one statement. The origin handed back
    // is an empty one when at() was never called.
    bool fail(std::string message) {
        error_ = std::move(message);
        if (where_ != nullptr) *where_ = origin_ != nullptr ? *origin_ : Origin{};
        return false;
    }

    // text is the value as written. From the command line the message
    // gives both numbers in hex; from an argument file it quotes the value
    // as written (with its number when it is a name) and gives the limit in
    // decimal when the value was a decimal number.
    bool in_range(std::uint32_t number, std::uint32_t max, const std::string& text, const std::string& argument,
                  std::uint32_t& out) {
        // On refusal out keeps its old value.
        if (number <= max) {
            out = number;
            return true;
        }
        // A number is written with four digits when it or the limit needs them: 100 hex against a
        // limit of FF reads "0100 is above FF".
        if (!from_file())
            return fail(argument + ": " + hex_text(number, number > 0xFF || max > 0xFF ? 4 : 2) + " is above " +
                        hex_text(max, max > 0xFF ? 4 : 2));
        std::string message = argument + ": " + quoted(text);
        std::uint16_t constant = 0;
        // A name or an expression does not show its number, so the number is added in brackets. A
        // constant already shows it.
        if (parse_constant(text, constant) != OK)
            message += " (" + hex_text(number, number > 0xFF || max > 0xFF ? 4 : 2) + ")";
        message += " is above ";
        message += written_in_decimal(text) ? std::to_string(max) : hex_text(max, max > 0xFF ? 4 : 2);
        return fail(std::move(message));
    }

    const NameSource& names_;
    std::string& error_;
    Origin* where_;
    // Points into the caller's options, null until the first at().
    const Origin* origin_ = nullptr;
    // The map as the expressions see it, filled at the first expression.
    SymbolTable table_;
    bool table_ready_ = false;
    // Whether the last value was a name left for the lookup after loading.
    bool deferred_ = false;
};

}  // namespace

// Resolves a single value with no origin, so messages take the form used for the command line.
// Each call builds its own Resolver, and with it the symbol table if the text is an expression.
// While the names are not final, a name gives true and 0, which the caller cannot tell from a real
// 0.
bool resolve_value(const std::string& text, std::uint32_t max, const std::string& argument, const NameSource& names,
                   std::uint32_t& out, std::string& error) {
    return Resolver(names, error, nullptr).value(text, max, argument, out);
}

// Stops at the first value refused, leaving resolved partly filled, so its contents count only
// after true. When several values are wrong, the order of the blocks below decides which one is
// reported.
bool resolve_options(const Options& options, const NameSource& names, ResolvedOptions& resolved, std::string& error,
                     Origin* where) {
    Resolver r(names, error, where);
    // An option that was not given succeeds and leaves the default in resolved untouched.
    const auto byte = [&r](const std::optional<ValueArgument>& given, std::uint8_t& out) {
        return !given || r.at(given->origin).byte(given->value, given->argument, out);
    };
    if (options.load && !r.at(options.load->origin).address(options.load->value, options.load->argument, resolved.load))
        return false;
    for (const Assignment& a : options.sets) {
        if (!r.at(a.origin).assignment(a, resolved.sets)) return false;
    }
    for (const ByteRun& run : options.pokes) {
        if (!r.at(run.origin).byte_run(run, MEMORY_END, resolved.pokes)) return false;
    }
    for (const ByteRun& run : options.irams) {
        if (!r.at(run.origin).byte_run(run, cpu::IRAM_VISIBLE, resolved.irams)) return false;
    }
    for (const StubRequest& stub : options.stubs) {
        std::uint16_t address = 0;
        if (!r.at(stub.origin).address(stub.value, stub.argument, address)) return false;
        resolved.stubs.push_back(address);
        // Every stub is in stubs, but only one that sets registers also gets an entry in
        // stub_results.
        if (stub.results.empty()) continue;
        StubResult result{address, {}};
        for (const Assignment& a : stub.results) {
            // No at() here: the results are reported under the origin set for the stub itself.
            if (!r.assignment(a, result.sets)) return false;
        }
        resolved.stub_results.push_back(std::move(result));
    }
    for (const ValueArgument& at : options.breaks) {
        std::uint16_t address = 0;
        if (!r.at(at.origin).address(at.value, at.argument, address)) return false;
        resolved.breaks.push_back(address);
    }
    if (!byte(options.in_a, resolved.in_a) || !byte(options.in_b, resolved.in_b) ||
        !byte(options.test_byte, resolved.test_byte))
        return false;
    if (options.xin) {
        std::uint32_t level = 0;
        if (!r.at(options.xin->origin).value(options.xin->value, 1, options.xin->argument, level)) return false;
        resolved.xin = level != 0;
    }
    for (const DumpRequest& dump : options.dumps) {
        if (!r.at(dump.origin).dump(dump, resolved.dumps)) return false;
    }
    for (const Assignment& a : options.expects) {
        if (!r.at(a.origin).assignment(a, resolved.expects)) return false;
    }
    for (const ByteRun& run : options.expect_mems) {
        if (!r.at(run.origin).byte_run(run, MEMORY_END, resolved.expect_mems)) return false;
    }
    for (const ByteRun& run : options.expect_irams) {
        if (!r.at(run.origin).byte_run(run, cpu::IRAM_VISIBLE, resolved.expect_irams)) return false;
    }
    return true;
}

// Flags come back as 0 or 1, to compare with a resolved number. The counters and the stop reason
// are not read from the machine; the 0 returned for them is no count, so a check of these must get
// its value elsewhere.
std::uint16_t register_value(const cpu::Machine& m, Register reg) {
    switch (reg) {
    case Register::A: return m.iram[cpu::IRAM_A];
    case Register::B: return m.iram[cpu::IRAM_B];
    case Register::I: return m.iram[cpu::IRAM_I];
    case Register::J: return m.iram[cpu::IRAM_J];
    case Register::K: return m.iram[cpu::IRAM_K];
    case Register::L: return m.iram[cpu::IRAM_L];
    case Register::M: return m.iram[cpu::IRAM_M];
    case Register::N: return m.iram[cpu::IRAM_N];
    case Register::X: return m.x();
    case Register::Y: return m.y();
    case Register::P: return m.p;
    case Register::Q: return m.q;
    case Register::R: return m.r;
    case Register::DP: return m.dp;
    case Register::PC: return m.pc;
    case Register::C: return m.c ? 1 : 0;
    case Register::Z: return m.z ? 1 : 0;
    case Register::STEPS:
    case Register::CYCLES:
    case Register::STOP: break;
    }
    return 0;
}

// Byte registers take the low byte and drop the rest. X and Y are split over two cells of internal
// RAM: 1234 hex puts 34 in the low cell and 12 in the high one. Setting a counter or the stop
// reason does nothing.
void set_register(cpu::Machine& m, Register reg, std::uint16_t value) {
    const auto low = static_cast<std::uint8_t>(value);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    switch (reg) {
    case Register::A: m.iram[cpu::IRAM_A] = low; break;
    case Register::B: m.iram[cpu::IRAM_B] = low; break;
    case Register::I: m.iram[cpu::IRAM_I] = low; break;
    case Register::J: m.iram[cpu::IRAM_J] = low; break;
    case Register::K: m.iram[cpu::IRAM_K] = low; break;
    case Register::L: m.iram[cpu::IRAM_L] = low; break;
    case Register::M: m.iram[cpu::IRAM_M] = low; break;
    case Register::N: m.iram[cpu::IRAM_N] = low; break;
    case Register::X:
        m.iram[cpu::IRAM_XL] = low;
        m.iram[cpu::IRAM_XH] = high;
        break;
    case Register::Y:
        m.iram[cpu::IRAM_YL] = low;
        m.iram[cpu::IRAM_YH] = high;
        break;
    case Register::P: m.p = low & 0x7F; break;
    case Register::Q: m.q = low & 0x7F; break;
    case Register::R: m.r = low & 0x7F; break;
    case Register::DP: m.dp = value; break;
    case Register::PC: m.pc = value; break;
    case Register::C: m.c = value != 0; break;
    case Register::Z: m.z = value != 0; break;
    case Register::STEPS:
    case Register::CYCLES:
    case Register::STOP: break;
    }
}

// With a map, its place() decides what becomes of the byte; without one, the byte is written at
// the plain address.
void load_byte(cpu::Machine& machine, const cpu::MemoryMap* map, std::uint16_t address, std::uint8_t value) {
    if (map == nullptr) machine.memory.write(address, value);
    else map->place(machine.memory, address, value);
}

// The order matters: later steps override earlier ones, so a register given by --set wins over an
// --iram byte in the same cell. Returns R as it stands once the return address is pushed.
std::uint8_t prepare_machine(cpu::Machine& m, const ResolvedOptions& resolved, std::uint16_t entry,
                             const cpu::MemoryMap* map) {
    for (const BytesAt& poke : resolved.pokes) {
        for (std::size_t i = 0; i < poke.source->bytes.size(); ++i)
            load_byte(m, map, static_cast<std::uint16_t>(poke.address + i), poke.source->bytes[i]);
    }
    for (const BytesAt& iram : resolved.irams) {
        // The index needs no wrap, since byte_run() has kept the whole run below IRAM_VISIBLE.
        for (std::size_t i = 0; i < iram.source->bytes.size(); ++i) m.iram[iram.address + i] = iram.source->bytes[i];
    }
    // Defaults, set before the loop below so that --set R and --entry, an assignment to PC, can
    // replace them.
    m.r = INITIAL_R;
    m.pc = entry;
    for (const RegisterValue& set : resolved.sets) set_register(m, set.reg, static_cast<std::uint16_t>(set.value));
    // The return address 0000, pushed as CALL pushes it: high byte, then low.
    m.r = static_cast<std::uint8_t>((m.r - 1) & 0x7F);
    m.iram[m.r] = 0x00;
    m.r = static_cast<std::uint8_t>((m.r - 1) & 0x7F);
    m.iram[m.r] = 0x00;
    m.in_a = resolved.in_a;
    m.in_b = resolved.in_b;
    m.test_byte = resolved.test_byte;
    m.xin = resolved.xin;
    return m.r;
}

// One flag for each address, true where a segment or a --poke put a byte. The contents do not
// matter: a loaded 00 counts as loaded.
std::vector<bool> loaded_addresses(const std::vector<ObjectSegment>& segments, const ResolvedOptions& resolved) {
    std::vector<bool> loaded(cpu::MEMORY_SIZE, false);
    const auto mark = [&loaded](std::uint16_t address, std::size_t count) {
        // The cast wraps past FFFF: four bytes at FFFE mark FFFE, FFFF, 0000 and 0001.
        for (std::size_t i = 0; i < count; ++i) loaded[static_cast<std::uint16_t>(address + i)] = true;
    };
    for (const ObjectSegment& segment : segments) mark(segment.address, segment.bytes.size());
    for (const BytesAt& poke : resolved.pokes) mark(poke.address, poke.source->bytes.size());
    return loaded;
}

}  // namespace kestrive::sim
