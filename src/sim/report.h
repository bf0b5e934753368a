// The text kestrive-sim prints: the stop line, the state block, trace lines,
// memory dumps and failed checks. Hex is upper-case, two digits a byte and
// four an address; counts are decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/hex_text.h"
#include "cpu/machine.h"

namespace kestrive::sim {

std::string_view stop_reason_name(cpu::StopReason reason);
// The reason a name of the stop line stands for (letter case ignored).
std::optional<cpu::StopReason> find_stop_reason(std::string_view name);
// Every name of the stop line, in the order of StopReason, ", " between.
std::string stop_reason_names();
// Whether a run that stopped so may exit 0 (when every check holds):
// returned, halted, the step limit or a break.
bool is_good_stop(cpu::StopReason reason);

// "stop=REASON pc=XXXX steps=N cycles=N\n"
void append_stop_line(std::string& out, cpu::StopReason reason, std::uint16_t pc, std::uint64_t steps,
                      std::uint64_t cycles);

// The six "IRAM XX: ..." lines of the state block: internal RAM 00-5F.
void append_iram_lines(std::string& out, const cpu::Machine& machine);

// The registers, internal RAM 00-5F and the output ports, eight lines.
void append_state_block(std::string& out, const cpu::Machine& machine);

// "XXXX  BYTES        TEXT | PC=... cyc=N\n": the instruction's address, its
// bytes left-aligned in 12 columns, its text, the state after it and the
// cycles it took.
void append_trace_line(std::string& out, std::uint16_t pc0, std::span<const std::uint8_t> bytes, std::string_view text,
                       const cpu::Machine& machine, std::uint32_t cycles);

// length bytes of external memory from address, 16 a line; addresses wrap
// past FFFF.
void append_dump(std::string& out, const cpu::Machine& machine, std::uint16_t address, std::uint32_t length);

}  // namespace kestrive::sim
