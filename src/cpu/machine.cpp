// Execution: one switch on the opcode that runs each instruction with its
// row's cycle rule, and the run loop with its stop conditions.
#include "cpu/machine.h"

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "cpu/instructions.h"
#include "isa/isa.h"

namespace kestrive::cpu {

namespace {

// The cycle rule of the row that names an opcode byte; a byte without row
// does not compile.
consteval CycleRule cost(std::uint8_t opcode) {
    return OPCODE_TABLE.at(static_cast<std::size_t>(OPCODE_ROW_OF_BYTE[opcode])).cycles;
}

inline constexpr CycleRule RTN_COST = row_named("RTN").cycles;
static_assert(STUB_RETURN_CYCLES == RTN_COST.count());

// What an instruction means for the caller besides its cycles.
enum class Event : std::uint8_t {
    NONE,
    RETURN,      // an RTN (or a stub's return) ran
    HALT,        // HALT ran
    ILLEGAL,     // no row: nothing ran, nothing changed
    UNMODELLED,  // LIIH: nothing ran, nothing changed
};

struct Outcome {
    std::uint32_t cycles = 0;
    Event event = Event::NONE;
};

inline Outcome ran(std::uint32_t cycles) { return {cycles, Event::NONE}; }

// Performs the instruction whose opcode is at pc0, PC already past it: its
// case does the work and counts the cycles. An illegal or unmodelled
// opcode puts PC back and changes nothing else. Always inlined, so that
// each handler below is its case alone: left to the compiler, the run ran
// bench/run-sim-bench at 347 million instructions per second, inlined at
// 503 million (medians of three alternated invocations, best of 5 runs).
template <class Write>
[[gnu::always_inline]] inline Outcome perform(Machine& m, std::uint16_t pc0, std::uint8_t opcode, Write write) {
    using namespace ops;
    using C = Cond;
    using L = Alu;
    using X = IndexAccess;
    switch (opcode) {
    case 0x00: return ran(load_immediate(m, pc0, IRAM_I, cost(0x00)));  // LII
    case 0x01: return ran(load_immediate(m, pc0, IRAM_J, cost(0x01)));  // LIJ
    case 0x02: return ran(load_immediate(m, pc0, IRAM_A, cost(0x02)));  // LIA
    case 0x03: return ran(load_immediate(m, pc0, IRAM_B, cost(0x03)));  // LIB
    case 0x04: return ran(step_index(m, write, IRAM_XL, +1, X::NONE, cost(0x04)));  // IX
    case 0x05: return ran(step_index(m, write, IRAM_XL, -1, X::NONE, cost(0x05)));  // DX
    case 0x06: return ran(step_index(m, write, IRAM_YL, +1, X::NONE, cost(0x06)));  // IY
    case 0x07: return ran(step_index(m, write, IRAM_YL, -1, X::NONE, cost(0x07)));  // DY
    case 0x08: return ran(move_block(m, IRAM_I, cost(0x08)));                // MVW
    case 0x09: return ran(exchange_block(m, IRAM_I, cost(0x09)));            // EXW
    case 0x0A: return ran(move_block(m, IRAM_J, cost(0x0A)));                // MVB
    case 0x0B: return ran(exchange_block(m, IRAM_J, cost(0x0B)));            // EXB
    case 0x0C: return ran(decimal_add(m, +1, false, cost(0x0C)));            // ADN
    case 0x0D: return ran(decimal_add(m, -1, false, cost(0x0D)));            // SBN
    case 0x0E: return ran(decimal_add(m, +1, true, cost(0x0E)));             // ADW
    case 0x0F: return ran(decimal_add(m, -1, true, cost(0x0F)));             // SBW
    case 0x10: return ran(load_dp(m, pc0, cost(0x10)));                      // LIDP
    case 0x11: return ran(load_dp_low(m, pc0, cost(0x11)));                  // LIDL
    case 0x12: return ran(load_pointer(m.p, operand(m, pc0), cost(0x12)));   // LIP
    case 0x13: return ran(load_pointer(m.q, operand(m, pc0), cost(0x13)));   // LIQ
    case 0x14: return ran(add_word(m, +1, cost(0x14)));                      // ADB
    case 0x15: return ran(add_word(m, -1, cost(0x15)));                      // SBB
    case 0x18: return ran(move_from_memory(m, IRAM_I, cost(0x18)));          // MVWD
    case 0x19: return ran(exchange_memory(m, write, IRAM_I, cost(0x19)));           // EXWD
    case 0x1A: return ran(move_from_memory(m, IRAM_J, cost(0x1A)));          // MVBD
    case 0x1B: return ran(exchange_memory(m, write, IRAM_J, cost(0x1B)));           // EXBD
    case 0x1C: return ran(shift_digits_right(m, cost(0x1C)));                // SRW
    case 0x1D: return ran(shift_digits_left(m, cost(0x1D)));                 // SLW
    case 0x1E: return ran(fill_iram(m, cost(0x1E)));                         // FILM
    case 0x1F: return ran(fill_memory(m, write, cost(0x1F)));                       // FILD
    case 0x20: return ran(a_from_pointer(m, m.p, cost(0x20)));               // LDP
    case 0x21: return ran(a_from_pointer(m, m.q, cost(0x21)));               // LDQ
    case 0x22: return ran(a_from_pointer(m, m.r, cost(0x22)));               // LDR
    case 0x23: return ran(clear_a(m, cost(0x23)));                           // CLRA
    case 0x24: return ran(step_index(m, write, IRAM_XL, +1, X::LOAD, cost(0x24)));  // IXL
    case 0x25: return ran(step_index(m, write, IRAM_XL, -1, X::LOAD, cost(0x25)));  // DXL
    case 0x26: return ran(step_index(m, write, IRAM_YL, +1, X::STORE, cost(0x26)));  // IYS
    case 0x27: return ran(step_index(m, write, IRAM_YL, -1, X::STORE, cost(0x27)));  // DYS
    case 0x28: return ran(jump_relative(m, pc0, C::IF_NZ, true, cost(0x28)));    // JRNZP
    case 0x29: return ran(jump_relative(m, pc0, C::IF_NZ, false, cost(0x29)));   // JRNZM
    case 0x2A: return ran(jump_relative(m, pc0, C::IF_NC, true, cost(0x2A)));    // JRNCP
    case 0x2B: return ran(jump_relative(m, pc0, C::IF_NC, false, cost(0x2B)));   // JRNCM
    case 0x2C: return ran(jump_relative(m, pc0, C::ALWAYS, true, cost(0x2C)));   // JRP
    case 0x2D: return ran(jump_relative(m, pc0, C::ALWAYS, false, cost(0x2D)));  // JRM
    case 0x2F: return ran(loop(m, pc0, cost(0x2F)));                              // LOOP
    case 0x30: return ran(load_pointer(m.p, a(m), cost(0x30)));                   // STP
    case 0x31: return ran(load_pointer(m.q, a(m), cost(0x31)));                   // STQ
    case 0x32: return ran(load_pointer(m.r, a(m), cost(0x32)));                   // STR
    case 0x34: return ran(push_a(m, cost(0x34)));                                 // PUSH
    case 0x35: return ran(copy_data(m, cost(0x35)));                              // DATA
    case 0x37: return {return_from_call(m, cost(0x37)), Event::RETURN};           // RTN
    case 0x38: return ran(jump_relative(m, pc0, C::IF_Z, true, cost(0x38)));      // JRZP
    case 0x39: return ran(jump_relative(m, pc0, C::IF_Z, false, cost(0x39)));     // JRZM
    case 0x3A: return ran(jump_relative(m, pc0, C::IF_C, true, cost(0x3A)));      // JRCP
    case 0x3B: return ran(jump_relative(m, pc0, C::IF_C, false, cost(0x3B)));     // JRCM
    case 0x40: return ran(step_register(m, IRAM_I, +1, cost(0x40)));              // INCI
    case 0x41: return ran(step_register(m, IRAM_I, -1, cost(0x41)));              // DECI
    case 0x42: return ran(step_register(m, IRAM_A, +1, cost(0x42)));              // INCA
    case 0x43: return ran(step_register(m, IRAM_A, -1, cost(0x43)));              // DECA
    case 0x44: return ran(alu_on_cell(m, cell(m, m.p), L::ADD, a(m), cost(0x44)));  // ADM
    case 0x45: return ran(alu_on_cell(m, cell(m, m.p), L::SUB, a(m), cost(0x45)));  // SBM
    case 0x46: return ran(alu_on_cell(m, cell(m, m.p), L::AND, a(m), cost(0x46)));  // ANMA
    case 0x47: return ran(alu_on_cell(m, cell(m, m.p), L::OR, a(m), cost(0x47)));   // ORMA
    case 0x48: return ran(step_register(m, IRAM_K, +1, cost(0x48)));                // INCK
    case 0x49: return ran(step_register(m, IRAM_K, -1, cost(0x49)));                // DECK
    case 0x4A: return ran(step_register(m, IRAM_M, +1, cost(0x4A)));                // INCM
    case 0x4B: return ran(step_register(m, IRAM_M, -1, cost(0x4B)));                // DECM
    case 0x4C: return ran(input(m, IRAM_PORT_IA, cost(0x4C)));                      // INA
    case 0x4D: return ran(nothing(cost(0x4D)));                                     // NOPW
    case 0x4E: return ran(wait(m, pc0, cost(0x4E)));                                // WAIT
    case 0x4F: return ran(wait_for_xin(m, true, cost(0x4F)));                       // CUP
    case 0x50: return ran(step_p(m, +1, cost(0x50)));                               // INCP
    case 0x51: return ran(step_p(m, -1, cost(0x51)));                               // DECP
    case 0x52: return ran(store_a_memory(m, write, cost(0x52)));                           // STD
    case 0x53: return ran(store_p_memory(m, write, cost(0x53)));                           // MVDM
    case 0x54: return ran(read_to_p(m, pc0, cost(0x54)));                           // READM
    case 0x55: return ran(load_p_memory(m, cost(0x55)));                            // MVMD
    case 0x56: return ran(read_to_a(m, pc0, cost(0x56)));                           // READ
    case 0x57: return ran(load_a_memory(m, cost(0x57)));                            // LDD
    case 0x58: return ran(swap_digits(m, cost(0x58)));                              // SWP
    case 0x59: return ran(load_a_iram(m, cost(0x59)));                              // LDM
    case 0x5A: return ran(rotate_left(m, cost(0x5A)));                              // SL
    case 0x5B: return ran(pop_a(m, cost(0x5B)));                                    // POP
    case 0x5D: return ran(output(m, IRAM_PORT_IA, cost(0x5D)));                     // OUTA
    case 0x5F: return ran(output(m, IRAM_PORT_F0, cost(0x5F)));                     // OUTF
    case 0x60: return ran(alu_on_cell(m, cell(m, m.p), L::AND, operand(m, pc0), cost(0x60)));  // ANIM
    case 0x61: return ran(alu_on_cell(m, cell(m, m.p), L::OR, operand(m, pc0), cost(0x61)));   // ORIM
    case 0x62: return ran(alu_on_cell(m, cell(m, m.p), L::TEST, operand(m, pc0), cost(0x62)));  // TSIM
    case 0x63: return ran(alu_on_cell(m, cell(m, m.p), L::COMPARE, operand(m, pc0), cost(0x63)));  // CPIM
    case 0x64: return ran(alu_on_cell(m, a(m), L::AND, operand(m, pc0), cost(0x64)));      // ANIA
    case 0x65: return ran(alu_on_cell(m, a(m), L::OR, operand(m, pc0), cost(0x65)));       // ORIA
    case 0x66: return ran(alu_on_cell(m, a(m), L::TEST, operand(m, pc0), cost(0x66)));     // TSIA
    case 0x67: return ran(alu_on_cell(m, a(m), L::COMPARE, operand(m, pc0), cost(0x67)));  // CPIA
    case 0x69: return ran(select_case(m, pc0, cost(0x69)));                                // CASE
    case 0x6B: return ran(test_input(m, pc0, cost(0x6B)));                                 // TEST
    case 0x6F: return ran(wait_for_xin(m, false, cost(0x6F)));                             // CDN
    case 0x70: return ran(alu_on_cell(m, cell(m, m.p), L::ADD, operand(m, pc0), cost(0x70)));  // ADIM
    case 0x71: return ran(alu_on_cell(m, cell(m, m.p), L::SUB, operand(m, pc0), cost(0x71)));  // SBIM
    case 0x72: m.pc = pc0; return {0, Event::UNMODELLED};                                      // LIIH
    case 0x74: return ran(alu_on_cell(m, a(m), L::ADD, operand(m, pc0), cost(0x74)));  // ADIA
    case 0x75: return ran(alu_on_cell(m, a(m), L::SUB, operand(m, pc0), cost(0x75)));  // SBIA
    case 0x78: return ran(call(m, pc0, cost(0x78)));                                   // CALL
    case 0x79: return ran(jump_absolute(m, pc0, C::ALWAYS, cost(0x79)));               // JP
    case 0x7A: return ran(prepare_case(m, pc0, cost(0x7A)));                           // PTC
    case 0x7B: return {nothing(cost(0x7B)), Event::HALT};                              // HALT
    case 0x7C: return ran(jump_absolute(m, pc0, C::IF_NZ, cost(0x7C)));                // JPNZ
    case 0x7D: return ran(jump_absolute(m, pc0, C::IF_NC, cost(0x7D)));                // JPNC
    case 0x7E: return ran(jump_absolute(m, pc0, C::IF_Z, cost(0x7E)));                 // JPZ
    case 0x7F: return ran(jump_absolute(m, pc0, C::IF_C, cost(0x7F)));                 // JPC
    case 0xC0: return ran(step_register(m, IRAM_J, +1, cost(0xC0)));                   // INCJ
    case 0xC1: return ran(step_register(m, IRAM_J, -1, cost(0xC1)));                   // DECJ
    case 0xC2: return ran(step_register(m, IRAM_B, +1, cost(0xC2)));                   // INCB
    case 0xC3: return ran(step_register(m, IRAM_B, -1, cost(0xC3)));                   // DECB
    case 0xC4: return ran(alu_on_cell(m, cell(m, m.p), L::ADD_CARRY, a(m), cost(0xC4)));  // ADCM
    case 0xC5: return ran(alu_on_cell(m, cell(m, m.p), L::SUB_CARRY, a(m), cost(0xC5)));  // SBCM
    case 0xC6: return ran(alu_on_cell(m, cell(m, m.p), L::TEST, a(m), cost(0xC6)));       // TSMA
    case 0xC7: return ran(alu_on_cell(m, cell(m, m.p), L::COMPARE, a(m), cost(0xC7)));    // CPMA
    case 0xC8: return ran(step_register(m, IRAM_L, +1, cost(0xC8)));                      // INCL
    case 0xC9: return ran(step_register(m, IRAM_L, -1, cost(0xC9)));                      // DECL
    case 0xCA: return ran(step_register(m, IRAM_N, +1, cost(0xCA)));                      // INCN
    case 0xCB: return ran(step_register(m, IRAM_N, -1, cost(0xCB)));                      // DECN
    case 0xCC: return ran(input(m, IRAM_PORT_IB, cost(0xCC)));                            // INB
    case 0xCE: return ran(nothing(cost(0xCE)));                                           // NOPT
    case 0xD0: return ran(set_carry(m, true, cost(0xD0)));                                // SC
    case 0xD1: return ran(set_carry(m, false, cost(0xD1)));                               // RC
    case 0xD2: return ran(rotate_right(m, cost(0xD2)));                                   // SR
    case 0xD4: return ran(alu_on_memory(m, write, L::AND, operand(m, pc0), cost(0xD4)));         // ANID
    case 0xD5: return ran(alu_on_memory(m, write, L::OR, operand(m, pc0), cost(0xD5)));          // ORID
    case 0xD6: return ran(test_memory_and_copy(m, pc0, cost(0xD6)));                      // TSID
    case 0xD8: return ran(leave(m, cost(0xD8)));                                          // LEAVE
    case 0xDA: return ran(exchange_ab(m, cost(0xDA)));                                    // EXAB
    case 0xDB: return ran(exchange_am(m, cost(0xDB)));                                    // EXAM
    case 0xDD: return ran(output(m, IRAM_PORT_IB, cost(0xDD)));                           // OUTB
    case 0xDF: return ran(output(m, IRAM_PORT_C, cost(0xDF)));                            // OUTC
    default: break;
    }
    // LP (80-BF) and CAL (E0-FF) carry their operand in the opcode.
    if (opcode >= LP_OPCODE && opcode < LP_OPCODE + LP_OPERAND_LIMIT)
        return ran(load_p_short(m, opcode, cost(LP_OPCODE)));
    if (opcode >= CAL_OPCODE) return ran(call_short(m, pc0, opcode, cost(CAL_OPCODE)));
    m.pc = pc0;
    return {0, Event::ILLEGAL};
}

// The instruction of one opcode byte: PC past it, then its case of the
// switch above, which the constant opcode reduces to that case alone. A
// table of these, one per byte, is the dispatch. PC is set from a constant
// length, so the next fetch does not wait on a length looked up by the
// opcode: the same switch dispatched on the opcode at run time ran
// bench/run-sim-bench at 227 million instructions per second, this table
// at 505 million. There is one table for each way of writing memory.
template <class Write, std::uint8_t OPCODE>
Outcome execute_opcode(Machine& m, Write write) {
    const std::uint16_t pc0 = m.pc;
    m.pc = static_cast<std::uint16_t>(pc0 + RUN_LENGTH_OF_BYTE[OPCODE]);
    return perform(m, pc0, OPCODE, write);
}

template <class Write>
using Handler = Outcome (*)(Machine&, Write);

template <class Write, std::size_t... BYTES>
constexpr std::array<Handler<Write>, 256> make_handlers(std::index_sequence<BYTES...>) {
    return {&execute_opcode<Write, static_cast<std::uint8_t>(BYTES)>...};
}

template <class Write>
constexpr std::array<Handler<Write>, 256> HANDLERS = make_handlers<Write>(std::make_index_sequence<256>{});

// Runs the instruction at PC.
template <class Write>
inline Outcome execute(Machine& m, Write write) {
    return HANDLERS<Write>[m.memory.read(m.pc)](m, write);
}

StepStatus status_of(Event event) {
    switch (event) {
    case Event::HALT: return StepStatus::HALTED;
    case Event::ILLEGAL: return StepStatus::ILLEGAL;
    case Event::UNMODELLED: return StepStatus::UNMODELLED;
    case Event::NONE:
    case Event::RETURN: break;
    }
    return StepStatus::EXECUTED;
}

// The stop conditions that follow an instruction, in their order. An
// illegal or unmodelled opcode stops before anything ran; then an RTN (or a
// stub's return) from the caller's level, HALT, the step limit and the
// cycle limit.
struct StopChecks {
    std::uint8_t return_r;
    std::uint64_t max_steps;
    std::uint64_t max_cycles;

    // Whether the run stops before counting the instruction, and why.
    static bool stops_before(Event event, StopReason& reason) {
        if (event != Event::ILLEGAL && event != Event::UNMODELLED) return false;
        reason = event == Event::ILLEGAL ? StopReason::ILLEGAL : StopReason::UNMODELLED;
        return true;
    }

    // Whether the run stops after it, and why.
    bool stops_after(const Machine& m, Event event, std::uint64_t steps, std::uint64_t cycles,
                     StopReason& reason) const {
        if (event != Event::NONE) {
            // The return has popped two bytes: R was two lower when it ran.
            if (event == Event::RETURN && ops::wrap7(m.r - 2) == return_r) return reason = StopReason::RETURNED, true;
            if (event == Event::HALT) return reason = StopReason::HALTED, true;
        }
        if (steps >= max_steps) return reason = StopReason::STEPS, true;
        if (cycles >= max_cycles) return reason = StopReason::CYCLES, true;
        return false;
    }
};

}  // namespace

StepResult step(Machine& machine) {
    const Outcome done = execute(machine, ops::PlainWrites{});
    return {status_of(done.event), done.cycles};
}

std::uint8_t runtime_length(const Machine& machine, std::uint16_t address) {
    return RUN_LENGTH_OF_BYTE[machine.memory.read(address)];
}

namespace {

// The run loop, compiled once for each combination of stubs or breaks,
// trace and the way of writing memory (plain or through a map, with or
// without the test for unloaded addresses), so that a plain run tests for
// none of them. Each version is kept out of line: in one function together
// they leave too few registers for the loop state. One plain loop that tested
// for stubs and trace inside ran bench/run-sim-bench at 402 million
// instructions per second, the versions for each at 508 million (medians
// of nine alternated invocations, best of 5 runs); without noinline they
// reached only 457 million.
template <bool WITH_MARKS, bool WITH_TRACE, class Write>
[[gnu::noinline]] RunResult run_loop(Machine& machine, const RunLimits& limits, TraceSink* trace) {
    constexpr bool WITH_HELD = Write::RECORDED;
    RunResult result;
    const std::vector<bool>& stubs = limits.stubs;
    const std::vector<bool>& breaks = limits.breaks;
    const std::uint16_t rom_end = limits.flat ? 0 : 0x2000;
    const MemoryMap* const map = limits.map;
    const StopChecks checks{limits.return_r, limits.max_steps, limits.max_cycles};
    // The addresses that hold a byte, in the version that tests them: those
    // loaded, then those written. A byte for each: with the flags of a
    // std::vector<bool> the program of bench/run-sim-bench, run without
    // flat and its bytes loaded, ran at 428 million instructions per
    // second, with bytes at 480 million (best of 5 runs, five alternated
    // invocations). Kept here, not passed in: from a pointer argument the
    // bytes ran at 421 million.
    struct NoFlags {};
    std::conditional_t<WITH_HELD, std::vector<std::uint8_t>, NoFlags> held{};
    if constexpr (WITH_HELD) held.assign(limits.loaded.begin(), limits.loaded.end());
    Write write{};
    if constexpr (Write::MAPPED) write.map = map;
    if constexpr (WITH_HELD) write.held = &held;
    std::uint64_t steps = 0;
    std::uint64_t cycles = 0;
    for (;;) {
        const std::uint16_t pc0 = machine.pc;
        Outcome done;
        bool outside = false;
        if constexpr (Write::MAPPED) outside = !map->holds_memory(pc0);
        else outside = pc0 < rom_end;
        if (WITH_MARKS && pc0 < stubs.size() && stubs[pc0]) {
            done = {ops::return_from_call(machine, RTN_COST), Event::RETURN};
            if (limits.stub_return != nullptr) limits.stub_return->returned(machine, pc0);
        } else if (WITH_MARKS && pc0 < breaks.size() && breaks[pc0]) {
            result.reason = StopReason::BREAK;
            break;
        } else if (outside) {
            result.reason = StopReason::ROM;
            break;
        } else {
            if constexpr (WITH_HELD) {
                if (held[pc0] == 0) {
                    result.reason = StopReason::UNLOADED;
                    break;
                }
            }
            done = execute(machine, write);
            if (StopChecks::stops_before(done.event, result.reason)) break;
        }
        ++steps;
        cycles += done.cycles;
        if (WITH_TRACE) trace->executed(machine, pc0, done.cycles);
        if (checks.stops_after(machine, done.event, steps, cycles, result.reason)) break;
    }
    if constexpr (WITH_HELD) {
        if (std::vector<bool>* written = limits.written; written != nullptr) {
            for (std::size_t a = 0; a < held.size() && a < written->size(); ++a)
                if (held[a] != 0) (*written)[a] = true;
        }
    }
    result.steps = steps;
    result.cycles = cycles;
    return result;
}

template <bool WITH_MARKS, bool WITH_TRACE>
RunResult run_loop_for(Machine& machine, const RunLimits& limits, TraceSink* trace) {
    const bool with_held = (!limits.flat || limits.map != nullptr) && !limits.loaded.empty();
    if (limits.map != nullptr) {
        return with_held ? run_loop<WITH_MARKS, WITH_TRACE, ops::MappedRecordedWrites>(machine, limits, trace)
                         : run_loop<WITH_MARKS, WITH_TRACE, ops::MappedWrites>(machine, limits, trace);
    }
    return with_held ? run_loop<WITH_MARKS, WITH_TRACE, ops::RecordedWrites>(machine, limits, trace)
                     : run_loop<WITH_MARKS, WITH_TRACE, ops::PlainWrites>(machine, limits, trace);
}

}  // namespace

RunResult run(Machine& machine, const RunLimits& limits, TraceSink* trace) {
    RunResult result;
    if (limits.max_steps == 0) {
        result.reason = StopReason::STEPS;
        return result;
    }
    if (limits.max_cycles == 0) {
        result.reason = StopReason::CYCLES;
        return result;
    }
    const bool with_marks = !limits.stubs.empty() || !limits.breaks.empty();
    if (trace != nullptr) {
        return with_marks ? run_loop_for<true, true>(machine, limits, trace)
                          : run_loop_for<false, true>(machine, limits, trace);
    }
    return with_marks ? run_loop_for<true, false>(machine, limits, nullptr)
                      : run_loop_for<false, false>(machine, limits, nullptr);
}

}  // namespace kestrive::cpu
