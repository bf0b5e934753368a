// Execution: one handler per opcode byte, generated at compile time from the
// decoder, and the run loop with its stop conditions.
#include "cpu/machine.h"

#include "cpu/decoder.h"
#include "cpu/instructions.h"

namespace kestrive::cpu {

namespace {

using Handler = std::uint32_t (*)(Machine&);

// The handler of one opcode: sets PC past the instruction, runs its group
// with the decoder's constants and returns its cycles. Illegal and
// unmodelled opcodes never reach their handler (the callers stop first).
template <Decoded D>
std::uint32_t execute(Machine& m) {
    using namespace ops;
    // PC moves on before the group runs, so a jump, call or return can simply overwrite it, while
    // groups that fetch operand bytes get pc0, the address of the opcode. The cast wraps at the
    // top of memory: a two-byte instruction at FFFF leaves PC at 0001.
    const u16 pc0 = m.pc;
    m.pc = static_cast<u16>(pc0 + D.length);
    // Cycles the group reports on top of the decoder's D.cycles. It stays 0 for operations that
    // call no group, such as NOTHING and HALT.
    u32 extra = 0;
    // D is a template argument, so each instantiation keeps just the one branch that matches its
    // opcode and tests nothing at run time.
    if constexpr (D.op == Op::ILLEGAL || D.op == Op::UNMODELLED) {
        // Takes back the advance above, so PC would still stand on the opcode if this handler were
        // ever called.
        m.pc = pc0;
    } else if constexpr (D.op == Op::LOAD_IMMEDIATE) {
        extra = load_immediate(m, pc0, D.cell);
    } else if constexpr (D.op == Op::STEP_INDEX) {
        extra = step_index(m, D.cell, D.sign, IndexAccess::NONE);
    } else if constexpr (D.op == Op::STEP_INDEX_LOAD) {
        extra = step_index(m, D.cell, D.sign, IndexAccess::LOAD);
    } else if constexpr (D.op == Op::STEP_INDEX_STORE) {
        extra = step_index(m, D.cell, D.sign, IndexAccess::STORE);
    } else if constexpr (D.op == Op::MOVE_BLOCK) {
        extra = move_block(m, D.cell);
    } else if constexpr (D.op == Op::EXCHANGE_BLOCK) {
        extra = exchange_block(m, D.cell);
    } else if constexpr (D.op == Op::BCD_A) {
        extra = bcd(m, D.sign, false);
    } else if constexpr (D.op == Op::BCD_Q) {
        extra = bcd(m, D.sign, true);
    } else if constexpr (D.op == Op::LOAD_DP) {
        extra = load_dp(m, pc0);
    } else if constexpr (D.op == Op::LOAD_DP_LOW) {
        extra = load_dp_low(m, pc0);
    } else if constexpr (D.op == Op::LOAD_P) {
        extra = load_pointer(m.p, operand(m, pc0));
    } else if constexpr (D.op == Op::LOAD_Q) {
        extra = load_pointer(m.q, operand(m, pc0));
    } else if constexpr (D.op == Op::ADD_WORD) {
        extra = add_word(m, D.sign);
    } else if constexpr (D.op == Op::MOVE_FROM_MEMORY) {
        extra = move_from_memory(m, D.cell);
    } else if constexpr (D.op == Op::EXCHANGE_MEMORY) {
        extra = exchange_memory(m, D.cell);
    } else if constexpr (D.op == Op::SHIFT_RIGHT) {
        extra = shift_right(m);
    } else if constexpr (D.op == Op::SHIFT_LEFT) {
        extra = shift_left(m);
    } else if constexpr (D.op == Op::FILL_IRAM) {
        extra = fill_iram(m);
    } else if constexpr (D.op == Op::FILL_MEMORY) {
        extra = fill_memory(m);
    } else if constexpr (D.op == Op::A_FROM_P) {
        extra = a_from_pointer(m, m.p);
    } else if constexpr (D.op == Op::A_FROM_Q) {
        extra = a_from_pointer(m, m.q);
    } else if constexpr (D.op == Op::A_FROM_R) {
        extra = a_from_pointer(m, m.r);
    } else if constexpr (D.op == Op::CLEAR_A) {
        extra = clear_a(m);
    } else if constexpr (D.op == Op::JUMP_RELATIVE) {
        extra = jump_relative(m, pc0, D.cond, D.sign);
    } else if constexpr (D.op == Op::LOOP) {
        extra = loop(m, pc0);
    } else if constexpr (D.op == Op::P_FROM_A) {
        extra = load_pointer(m.p, a(m));
    } else if constexpr (D.op == Op::Q_FROM_A) {
        extra = load_pointer(m.q, a(m));
    } else if constexpr (D.op == Op::R_FROM_A) {
        extra = load_pointer(m.r, a(m));
    } else if constexpr (D.op == Op::PUSH) {
        extra = push(m);
    } else if constexpr (D.op == Op::DATA) {
        extra = data(m);
    } else if constexpr (D.op == Op::RTN) {
        extra = rtn(m);
    } else if constexpr (D.op == Op::INCREMENT) {
        extra = increment(m, D.cell, D.sign);
    } else if constexpr (D.op == Op::ALU_P_A) {
        // The ALU forms share alu_on and differ in what they hand it: the cell P points to, A or
        // the memory byte at DP, combined with A or with the immediate operand.
        extra = alu_on(m, cell(m, m.p), D.alu, a(m));
    } else if constexpr (D.op == Op::ALU_P_IMM) {
        extra = alu_on(m, cell(m, m.p), D.alu, operand(m, pc0));
    } else if constexpr (D.op == Op::ALU_A_IMM) {
        extra = alu_on(m, a(m), D.alu, operand(m, pc0));
    } else if constexpr (D.op == Op::ALU_DP_IMM) {
        extra = alu_on(m, mem(m, m.dp), D.alu, operand(m, pc0));
    } else if constexpr (D.op == Op::TEST_MEMORY_COPY) {
        extra = test_memory_copy(m, pc0);
    } else if constexpr (D.op == Op::INPUT) {
        extra = input(m, D.cell);
    } else if constexpr (D.op == Op::OUTPUT) {
        extra = output(m, D.cell);
    } else if constexpr (D.op == Op::NOTHING) {
    } else if constexpr (D.op == Op::WAIT) {
        extra = wait(m, pc0);
    } else if constexpr (D.op == Op::WAIT_XIN_HIGH) {
        extra = wait_xin(m, true);
    } else if constexpr (D.op == Op::WAIT_XIN_LOW) {
        extra = wait_xin(m, false);
    } else if constexpr (D.op == Op::STEP_P) {
        extra = step_p(m, D.sign);
    } else if constexpr (D.op == Op::STORE_A_MEMORY) {
        extra = store_a_memory(m);
    } else if constexpr (D.op == Op::STORE_P_MEMORY) {
        extra = store_p_memory(m);
    } else if constexpr (D.op == Op::READ_TO_P) {
        extra = read_to_p(m, pc0);
    } else if constexpr (D.op == Op::LOAD_P_MEMORY) {
        extra = load_p_memory(m);
    } else if constexpr (D.op == Op::READ_TO_A) {
        extra = read_to_a(m, pc0);
    } else if constexpr (D.op == Op::LOAD_A_MEMORY) {
        extra = load_a_memory(m);
    } else if constexpr (D.op == Op::SWAP_DIGITS) {
        extra = swap_digits(m);
    } else if constexpr (D.op == Op::LOAD_A_IRAM) {
        extra = load_a_iram(m);
    } else if constexpr (D.op == Op::ROTATE_LEFT) {
        extra = rotate_left(m);
    } else if constexpr (D.op == Op::ROTATE_RIGHT) {
        extra = rotate_right(m);
    } else if constexpr (D.op == Op::POP) {
        extra = pop(m);
    } else if constexpr (D.op == Op::CASE) {
        extra = case_dispatch(m, pc0);
    } else if constexpr (D.op == Op::TEST_INPUT) {
        extra = test_input(m, pc0);
    } else if constexpr (D.op == Op::CALL) {
        extra = call(m, pc0);
    } else if constexpr (D.op == Op::JUMP_ABSOLUTE) {
        extra = jump_absolute(m, pc0, D.cond);
    } else if constexpr (D.op == Op::PTC) {
        extra = ptc(m, pc0);
    } else if constexpr (D.op == Op::HALT) {
        // Nothing changes but PC; the run ends after it.
    } else if constexpr (D.op == Op::LOAD_P_SHORT) {
        // The value to load sits in the opcode byte itself, so the handler passes D.opcode and no
        // pc0.
        extra = load_p_short(m, D.opcode);
    } else if constexpr (D.op == Op::SET_CARRY) {
        extra = set_carry(m, true);
    } else if constexpr (D.op == Op::RESET_CARRY) {
        extra = set_carry(m, false);
    } else if constexpr (D.op == Op::LEAVE) {
        extra = leave(m);
    } else if constexpr (D.op == Op::EXCHANGE_AB) {
        extra = exchange_ab(m);
    } else if constexpr (D.op == Op::EXCHANGE_AM) {
        extra = exchange_am(m);
    } else if constexpr (D.op == Op::CAL) {
        // CAL needs both: the low five bits of the opcode are the high part of its target, and the
        // byte after pc0 is the low part.
        extra = cal(m, pc0, D.opcode);
    } else {
        // ILLEGAL was taken by the first branch, so this condition is false whenever it is
        // instantiated: an operation in the decoder table without a branch above breaks the build.
        // The condition depends on D so that the template itself still compiles.
        static_assert(D.op == Op::ILLEGAL, "every operation has a handler");
    }
    return D.cycles + extra;
}

// Expands to execute<DECODER[0]>, execute<DECODER[1]> and so on. Each decoder row becomes a
// template argument, so DECODER must stay constexpr and Decoded a type that is allowed there, with
// public members only.
template <std::size_t... BYTES>
constexpr std::array<Handler, 256> make_handlers(std::index_sequence<BYTES...>) {
    return {&execute<DECODER[BYTES]>...};
}

// Indexed directly by the opcode byte; the index sequence keeps the entries in byte order from 00
// to FF.
constexpr std::array<Handler, 256> HANDLERS = make_handlers(std::make_index_sequence<256>{});

// What the run loop must look at before or after an opcode; 0 for the rest.
enum Special : std::uint8_t { NORMAL = 0, RETURN, HALTS, STOPS_ILLEGAL, STOPS_UNMODELLED };

// Built from the same DECODER rows as HANDLERS, so the two tables cannot disagree about an opcode.
// Thanks to it the run loop passes an ordinary opcode with one comparison.
constexpr std::array<std::uint8_t, 256> SPECIAL = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        switch (DECODER[byte].op) {
        case Op::RTN: table[byte] = RETURN; break;
        case Op::HALT: table[byte] = HALTS; break;
        case Op::ILLEGAL: table[byte] = STOPS_ILLEGAL; break;
        case Op::UNMODELLED: table[byte] = STOPS_UNMODELLED; break;
        default: table[byte] = NORMAL; break;
        }
    }
    return table;
}();

// The model indexes memory with 16-bit addresses; a memory of another size
// is brought to 64 KB before anything runs.
void ensure_memory(Machine& m) {
    // Growing keeps the bytes already there and fills the rest with 0; a larger memory loses what
    // lies past FFFF. The resize may move the buffer, so it has to come before anyone takes a
    // pointer to it.
    if (m.memory.size() != MEMORY_SIZE) m.memory.resize(MEMORY_SIZE, 0);
}

}  // namespace

StepResult step(Machine& machine) {
    ensure_memory(machine);
    // A 16-bit PC cannot index past the 64 KB ensured above, so no bounds test is needed.
    const std::uint8_t opcode = machine.memory[machine.pc];
    switch (SPECIAL[opcode]) {
    // These two return without calling the handler, which leaves registers, PC and memory contents
    // as they were.
    case STOPS_ILLEGAL: return {StepStatus::ILLEGAL, 0};
    case STOPS_UNMODELLED: return {StepStatus::UNMODELLED, 0};
    case HALTS: return {StepStatus::HALTED, HANDLERS[opcode](machine)};
    // RETURN lands here too: a return is special only to the run loop, which compares R with a
    // limit. Stubs, ROM and limits play no part in a single step.
    default: return {StepStatus::EXECUTED, HANDLERS[opcode](machine)};
    }
}

std::uint8_t runtime_length(const Machine& machine, std::uint16_t address) {
    // The machine is const here, so a short memory cannot be extended as in step; an address
    // outside it counts as one byte.
    if (address >= machine.memory.size()) return 1;
    return DECODER[machine.memory[address]].length;
}

namespace {

// The run loop, compiled once for each combination of stubs and trace so
// that a plain run tests for neither. Each version is kept out of line: in
// one function together they leave too few registers for the loop state.
template <bool WITH_STUBS, bool WITH_TRACE>
[[gnu::noinline]] RunResult run_loop(Machine& machine, const RunLimits& limits, TraceSink* trace) {
    RunResult result;
    // Held for the whole loop, so nothing called from it may resize machine.memory. Writes to the
    // contents are seen, which lets a program change its own code.
    const std::uint8_t* const memory = machine.memory.data();
    const std::vector<bool>& stubs = limits.stubs;
    // With 0 the unsigned test pc0 < rom_end never holds, which switches the ROM stop off.
    // Otherwise 1FFF stops and 2000 runs.
    const std::uint16_t rom_end = limits.flat ? 0 : 0x2000;
    const std::uint8_t return_r = limits.return_r;
    const std::uint64_t max_steps = limits.max_steps;
    const std::uint64_t max_cycles = limits.max_cycles;
    std::uint64_t steps = 0;
    std::uint64_t cycles = 0;
    for (;;) {
        const std::uint16_t pc0 = machine.pc;
        std::uint32_t spent = 0;
        bool returned = false;
        bool halted = false;
        // Stubs are tested before the ROM range, so a stub at 0100 acts as a return even when the
        // run is not flat. The vector may be shorter than the address space; addresses past its
        // end have no stub.
        if (WITH_STUBS && pc0 < stubs.size() && stubs[pc0]) {
            // R must be compared before rtn runs, because the return pops the stack and moves R. R
            // is masked to its 7 bits but return_r is not, so return_r has to lie in 00-7F to
            // match.
            returned = (machine.r & 0x7F) == return_r;
            ops::rtn(machine);
            spent = 4;
        } else {
            if (pc0 < rom_end) {
                // Leaves the loop before the counting below, so the refused instruction is neither
                // counted nor traced and PC stays on it. The illegal and unmodelled stops work the
                // same way.
                result.reason = StopReason::ROM;
                break;
            }
            const std::uint8_t opcode = memory[pc0];
            const std::uint8_t special = SPECIAL[opcode];
            if (special != NORMAL) {
                if (special == STOPS_ILLEGAL) {
                    result.reason = StopReason::ILLEGAL;
                    break;
                }
                if (special == STOPS_UNMODELLED) {
                    result.reason = StopReason::UNMODELLED;
                    break;
                }
                // Noted before the handler changes R; the stop itself waits until the instruction
                // has been counted and traced.
                returned = special == RETURN && (machine.r & 0x7F) == return_r;
                halted = special == HALTS;
            }
            spent = HANDLERS[opcode](machine);
        }
        ++steps;
        cycles += spent;
        // Comes after the handler but before the stop tests: the sink sees the state the
        // instruction left behind, and also gets the last instruction of a run.
        if (WITH_TRACE) trace->executed(machine, pc0, spent);
        // The order of these tests decides the reason when several hold: an RTN at return_r that
        // also uses up the last step ends with RETURNED, not STEPS.
        if (returned) {
            result.reason = StopReason::RETURNED;
            break;
        }
        if (halted) {
            result.reason = StopReason::HALTED;
            break;
        }
        if (steps >= max_steps) {
            result.reason = StopReason::STEPS;
            break;
        }
        // An instruction is never cut short, so the total may pass the limit: with a limit of 10
        // and instructions of 4 cycles the run ends at 12.
        if (cycles >= max_cycles) {
            result.reason = StopReason::CYCLES;
            break;
        }
    }
    result.steps = steps;
    result.cycles = cycles;
    return result;
}

}  // namespace

RunResult run(Machine& machine, const RunLimits& limits, TraceSink* trace) {
    ensure_memory(machine);
    RunResult result;
    // The loop tests its limits only after an instruction, so a limit of 0 would still let one
    // run; it is caught here instead. With both limits 0 the reason is STEPS.
    if (limits.max_steps == 0) {
        result.reason = StopReason::STEPS;
        return result;
    }
    if (limits.max_cycles == 0) {
        result.reason = StopReason::CYCLES;
        return result;
    }
    // Any non-empty vector selects the stub version, even one whose flags are all false; that
    // costs speed but gives the same result.
    const bool with_stubs = !limits.stubs.empty();
    if (trace != nullptr) {
        return with_stubs ? run_loop<true, true>(machine, limits, trace) : run_loop<false, true>(machine, limits, trace);
    }
    return with_stubs ? run_loop<true, false>(machine, limits, nullptr) : run_loop<false, false>(machine, limits, nullptr);
}

}  // namespace kestrive::cpu
