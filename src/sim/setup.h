// From options to numbers, and from numbers to the machine's state before a
// run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/machine.h"
#include "objects/object_reader.h"
#include "run/assemble.h"
#include "sim/options.h"

namespace kestrive::sim {

struct RegisterValue {
    Register reg = Register::A;
    std::uint64_t value = 0;
    const Assignment* source = nullptr;
};

struct BytesAt {
    std::uint16_t address = 0;
    const ByteRun* source = nullptr;
};

struct DumpRange {
    std::uint16_t address = 0;
    std::uint32_t length = 0;
};

// The registers and flags a stub sets when it returns.
struct StubResult {
    std::uint16_t address = 0;
    std::vector<RegisterValue> sets;
};

// Every value of the options as a number.
struct ResolvedOptions {
    std::uint16_t load = 0;
    std::vector<RegisterValue> sets;
    std::vector<BytesAt> pokes;
    std::vector<BytesAt> irams;
    std::vector<std::uint16_t> stubs;
    // Addresses at which the run stops before the instruction there; a
    // --debug session starts with these as its breakpoints.
    std::vector<std::uint16_t> breaks;
    // One entry per --stub that sets registers, in the order given.
    std::vector<StubResult> stub_results;
    std::uint8_t in_a = 0;
    std::uint8_t in_b = 0;
    std::uint8_t test_byte = 0;
    bool xin = false;
    std::vector<DumpRange> dumps;
    std::vector<RegisterValue> expects;
    std::vector<BytesAt> expect_mems;
    std::vector<BytesAt> expect_irams;
};

// Where names come from: the map of an assembled source, or none (an
// object file, or before the program is loaded).
struct NameSource {
    const std::vector<MapEntry>* map = nullptr;
    // False before loading: a text that is no constant is then taken as a
    // name to look up later, and only constants are checked.
    bool final = true;
};

// Turns every VALUE of the options into a number and checks its range.
// Returns false with a one-line message naming the argument in error, and
// where, when given, set to the origin of that argument. The message
// quotes a value from an argument file as written.
bool resolve_options(const Options& options, const NameSource& names, ResolvedOptions& resolved, std::string& error,
                     Origin* where = nullptr);

// One VALUE as the options read it (a constant, or a name of the map when
// names.final), at most max. False with a one-line message that starts with
// argument in error. The --debug session reads its VALUEs through this too.
bool resolve_value(const std::string& text, std::uint32_t max, const std::string& argument, const NameSource& names,
                   std::uint32_t& out, std::string& error);

// The register's value in the machine (the counters are not registers).
std::uint16_t register_value(const cpu::Machine& machine, Register reg);
void set_register(cpu::Machine& machine, Register reg, std::uint16_t value);

// Places one byte before a run or between commands (the program, --poke,
// the debugger's poke): anywhere without a map; with one, memory and ROM
// take it and unmapped space, which holds nothing, does not.
void load_byte(cpu::Machine& machine, const cpu::MemoryMap* map, std::uint16_t address, std::uint8_t value);

// The set-up before a run, in this order: the program's bytes are already
// in memory; --poke bytes, --iram bytes; R = 5C and PC = entry; --set and
// --entry in the order given; then the return address 0000 is pushed as
// CALL pushes it. Returns R after that push, the value at which an RTN
// ends the run.
// With a memory map the --poke bytes are placed as the map places a
// loader's bytes.
std::uint8_t prepare_machine(cpu::Machine& machine, const ResolvedOptions& resolved, std::uint16_t entry,
                             const cpu::MemoryMap* map = nullptr);

// One flag per address of external memory: set where the program's bytes
// or the --poke bytes were placed, the addresses that hold a byte when the
// run starts.
std::vector<bool> loaded_addresses(const std::vector<ObjectSegment>& segments, const ResolvedOptions& resolved);

}  // namespace kestrive::sim
