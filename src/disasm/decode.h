// Machine code back to instruction text, one instruction at a time: the
// decoder behind kestrive-dis and the simulator's trace.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "isa/isa.h"

namespace kestrive {

// One instruction as the CPU sees it at an address.
struct DecodedInstruction {
    // Row of OPCODE_TABLE that names the opcode byte, -1 for a byte that no
    // row has.
    std::int16_t row = -1;
    // Bytes the instruction takes by the table (1 for a byte without row).
    std::uint8_t length = 1;
    // False when fewer than `length` bytes were given, or the byte has no row.
    bool complete = false;
    // Whether an instruction line of this text assembles to these bytes. A
    // relative jump whose target lies past 0000 or FFFF, or a backward one
    // of distance 00, runs on the CPU but cannot be written as source:
    // kestrive-dis writes such bytes as DB lines.
    bool reassembles = false;
    // Where a jump, call or PTC sends control (relative targets with the
    // CPU's wrap from FFFF to 0000; CAL's target too); nothing for others.
    std::optional<std::uint16_t> target;
    // The mnemonic ("DB" for a byte without row or an instruction cut
    // short) and its operands: every number a hexadecimal constant ("$3F",
    // "$4000"), a relative jump's operand its absolute target, a jump, call
    // or PTC target that the label map names written by that name (CAL's
    // target never is). Bytes without an instruction are the bytes given.
    std::string_view mnemonic;
    std::string operands;
    // mnemonic, a blank and operands (no blank without operands):
    // "JRNZM $4010", "PTC $03,$4020", "CASE", "DB $D7".
    std::string text;
};

// Names for addresses, as a trace may show them.
using LabelMap = std::map<std::uint16_t, std::string>;

// Decodes the instruction whose first byte is bytes[0], at address. bytes
// may hold more than the instruction; an empty span gives row -1 and the
// text "DB".
DecodedInstruction decode_instruction(std::span<const std::uint8_t> bytes, std::uint16_t address,
                                      const LabelMap* labels = nullptr);

// The same for the instruction at address in a whole 64 KB memory, its
// bytes taken with the CPU's wrap from FFFF to 0000.
DecodedInstruction decode_in_memory(std::span<const std::uint8_t, 0x10000> memory, std::uint16_t address,
                                    const LabelMap* labels = nullptr);

// "$xx" and "$xxxx", upper-case digits.
std::string hex_constant8(unsigned value);
std::string hex_constant16(unsigned value);

// "DB" operands: the bytes as "$xx" items separated by commas.
std::string db_operands(std::span<const std::uint8_t> bytes);

}  // namespace kestrive
