// A model of the SC61860: its state and the execution of its instructions.
// The model knows nothing of files or options; the simulator around it sets
// the state up, runs it and reports what happened.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cpu/memory.h"
#include "isa/isa.h"

namespace kestrive::cpu {

// Internal RAM cells that hold registers.
inline constexpr std::uint8_t IRAM_I = 0x00;
inline constexpr std::uint8_t IRAM_J = 0x01;
inline constexpr std::uint8_t IRAM_A = 0x02;
inline constexpr std::uint8_t IRAM_B = 0x03;
inline constexpr std::uint8_t IRAM_XL = 0x04;
inline constexpr std::uint8_t IRAM_XH = 0x05;
inline constexpr std::uint8_t IRAM_YL = 0x06;
inline constexpr std::uint8_t IRAM_YH = 0x07;
inline constexpr std::uint8_t IRAM_K = 0x08;
inline constexpr std::uint8_t IRAM_L = 0x09;
inline constexpr std::uint8_t IRAM_M = 0x0A;
inline constexpr std::uint8_t IRAM_N = 0x0B;
inline constexpr std::uint8_t IRAM_PORT_IA = 0x5C;
inline constexpr std::uint8_t IRAM_PORT_IB = 0x5D;
inline constexpr std::uint8_t IRAM_PORT_F0 = 0x5E;
inline constexpr std::uint8_t IRAM_PORT_C = 0x5F;

// The 96 documented cells; 60-7F behave as further ordinary cells.
inline constexpr std::size_t IRAM_VISIBLE = 0x60;
inline constexpr std::size_t IRAM_SIZE = 0x80;

// The memory the CPU runs on.
using Memory = FlatMemory;

// Everything the CPU holds, plus the inputs it reads and the last value sent
// to each output port. Power-on state: every field 0.
struct Machine {
    std::array<std::uint8_t, IRAM_SIZE> iram{};
    Memory memory;

    std::uint8_t p = 0;  // 7 bits
    std::uint8_t q = 0;  // 7 bits
    std::uint8_t r = 0;  // 7 bits, the stack pointer
    std::uint16_t dp = 0;
    std::uint16_t pc = 0;
    bool c = false;
    bool z = false;
    std::uint8_t d = 0;  // the count PTC leaves for CASE

    // Inputs, constant for a run.
    std::uint8_t in_a = 0;       // what INA reads
    std::uint8_t in_b = 0;       // what INB reads
    std::uint8_t test_byte = 0;  // what TEST tests
    bool xin = false;            // the level CUP and CDN wait on

    // Last value sent to each output port (0 before any).
    std::uint8_t out_ia = 0;
    std::uint8_t out_ib = 0;
    std::uint8_t out_f0 = 0;
    std::uint8_t out_c = 0;

    std::uint8_t reg(std::uint8_t cell) const { return iram[cell & 0x7F]; }
    std::uint16_t x() const { return static_cast<std::uint16_t>(iram[IRAM_XH] << 8 | iram[IRAM_XL]); }
    std::uint16_t y() const { return static_cast<std::uint16_t>(iram[IRAM_YH] << 8 | iram[IRAM_YL]); }
};

// What one instruction did.
enum class StepStatus : std::uint8_t {
    EXECUTED,    // ran normally
    HALTED,      // HALT ran: PC is past it, nothing else changed, 0 cycles
    ILLEGAL,     // opcode with no row: nothing changed, PC at the opcode
    UNMODELLED,  // LIIH: nothing changed, PC at the opcode
};

struct StepResult {
    StepStatus status = StepStatus::EXECUTED;
    std::uint32_t cycles = 0;
};

// Runs the one instruction at machine.pc on flat memory.
StepResult step(Machine& machine);

// Bytes the instruction at address occupies at run time, 1 to 4: its row's
// run_length (READ/LDPC and READM/MVMP take their data byte too); 1 for an
// opcode with no row.
std::uint8_t runtime_length(const Machine& machine, std::uint16_t address);

// Why a run ended.
enum class StopReason : std::uint8_t { RETURNED, HALTED, STEPS, CYCLES, ROM, ILLEGAL, UNMODELLED, UNLOADED, BREAK };

// What a stub's return costs: the count of RTN, which it stands for.
inline constexpr std::uint32_t STUB_RETURN_CYCLES = row_named("RTN").cycles.count();

// The conditions a run stops on, checked around each instruction: before
// it, a stub at PC returns at once as an RTN would (STUB_RETURN_CYCLES,
// one step), else a break at PC stops with BREAK, else PC in 0000-1FFF
// (or, with a memory map, outside its memory) stops with ROM, else PC at an address
// that holds no byte stops with UNLOADED (both unless flat), else an
// illegal or unmodelled opcode stops; after it, an RTN executed while R
// equalled return_r ends with RETURNED, then HALTED, then the step limit,
// then the cycle limit (the first boundary at or past it). A limit of 0
// stops before the first instruction. A stub's return counts as an RTN for
// the RETURNED test.
// What a stub leaves in the machine beside its return (the results of the
// routine it stands for), called right after the return with the stub's
// address; the tests after the instruction see what it set.
class StubReturn {
public:
    virtual ~StubReturn() = default;
    virtual void returned(Machine& machine, std::uint16_t address) = 0;
};

struct RunLimits {
    std::uint64_t max_steps = UINT64_MAX;
    std::uint64_t max_cycles = 100'000'000;
    bool flat = false;
    // A machine's memory map, when given: the CPU's writes outside its
    // memory change nothing, and control reaching an address outside its
    // memory (the internal ROM included) stops with ROM; flat is then not
    // consulted.
    const MemoryMap* map = nullptr;
    std::uint8_t return_r = 0x5A;
    // One flag per address: a stub there. Empty when there are none.
    std::vector<bool> stubs;
    // Called after each stub's return when given.
    StubReturn* stub_return = nullptr;
    // One flag per address: a break there. Empty when there are none.
    std::vector<bool> breaks;
    // One flag per address: a byte placed there before the run. An address
    // holds a byte when its flag is set or an instruction of the run wrote
    // it. Empty: every address holds one, and nothing is tested.
    std::vector<bool> loaded;
    // When given (as long as loaded), a run that tests for unloaded
    // addresses also sets there each address an instruction wrote, so that
    // a run that follows it (a debugger's next step) knows them too.
    std::vector<bool>* written = nullptr;
};

struct RunResult {
    StopReason reason = StopReason::STEPS;
    std::uint64_t steps = 0;
    std::uint64_t cycles = 0;
};

// Called after each executed instruction (a stub's return included) with
// the address it started at and the cycles it spent.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void executed(const Machine& machine, std::uint16_t pc0, std::uint32_t cycles) = 0;
};

// Runs until a stop condition holds. trace may be null (the fast path).
RunResult run(Machine& machine, const RunLimits& limits, TraceSink* trace = nullptr);

}  // namespace kestrive::cpu
