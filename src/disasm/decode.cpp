/*
 * Turns the bytes at an address into one line of source text, together with its length, its target
 * and whether the text would assemble back. decode_instruction does the work on a span;
 * decode_in_memory gathers four bytes and hands them to it. The result starts out as a DB line and
 * becomes an instruction only once the opcode has a row and enough bytes are there. encodable
 * judges relative targets before the wrap, while the text and the target field use the 16-bit
 * value.
 */
#include "disasm/decode.h"

#include <algorithm>
#include <array>

#include "base/hex_text.h"

namespace kestrive {

namespace {

// Joins two bytes with the high one first: 40 10 gives 4010.
std::uint16_t word_at(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] * 256u + bytes[1]);
}

// The target of a complete instruction as the CPU computes it, with the
// true (unwrapped) value for relative jumps so that a target past the ends
// of the address space shows.
std::optional<std::int32_t> raw_target(const OpcodeEntry& entry, const std::uint8_t* bytes, std::uint16_t address) {
    switch (entry.operand_kind) {
    case OperandKind::OPERAND_REL_PLUS:
    case OperandKind::OPERAND_REL_MINUS: return relative_target(address, bytes[1], is_forward(entry.operand_kind));
    case OperandKind::OPERAND_CAL13: return cal_target(bytes[0], bytes[1]);
    // The 8-bit operand sits in bytes[1], so the address starts one byte later than in a plain
    // jump: "PTC $03,$4020" holds 03, then 40 20.
    case OperandKind::OPERAND_IMM8_ADDR16: return word_at(bytes + 2);
    case OperandKind::OPERAND_ADDR16:
        // A 16-bit operand is a target only when control goes there. Otherwise decode_instruction
        // prints it as a plain number and does not look it up among the labels.
        if (jumps_to_operand(entry)) return word_at(bytes + 1);
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Whether an instruction line can give these bytes: a relative jump's
// target must lie in 0000-FFFF and give back the same distance byte (a
// backward distance 00 never does); every other operand of a complete
// instruction is any value of its field.
bool encodable(const OpcodeEntry& entry, const std::uint8_t* bytes, std::uint16_t address) {
    switch (entry.operand_kind) {
    case OperandKind::OPERAND_REL_PLUS:
    case OperandKind::OPERAND_REL_MINUS: {
        // The dereference holds because raw_target gives a value for both relative kinds. The
        // range test comes first, so a target of -1 or 10000 is refused before a distance is
        // computed from it.
        const std::int32_t target = *raw_target(entry, bytes, address);
        return target >= 0 && target <= 0xFFFF &&
               relative_distance(address, target, is_forward(entry.operand_kind)) == bytes[1];
    }
    default: return true;
    }
}

}  // namespace

std::string hex_constant8(unsigned value) {
    std::string text = "$";
    append_hex2(text, value);
    return text;
}

std::string hex_constant16(unsigned value) {
    std::string text = "$";
    append_hex4(text, value);
    return text;
}

std::string db_operands(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ',';
        text += hex_constant8(bytes[i]);
    }
    return text;
}

DecodedInstruction decode_instruction(std::span<const std::uint8_t> bytes, std::uint16_t address,
                                      const LabelMap* labels) {
    DecodedInstruction decoded;
    decoded.mnemonic = "DB";
    // Builds text from the mnemonic and operands as they stand at the call, so both must be set
    // before it.
    const auto finish = [&decoded] {
        decoded.text = decoded.mnemonic;
        if (!decoded.operands.empty()) decoded.text += ' ' + decoded.operands;
        return decoded;
    };
    if (bytes.empty()) return finish();
    decoded.row = OPCODE_ROW_OF_BYTE[bytes[0]];
    const OpcodeEntry* const row = row_of_byte(bytes[0]);
    if (row == nullptr) {
        decoded.operands = db_operands(bytes.first(1));
        return finish();
    }
    const OpcodeEntry& entry = *row;
    // Set before the size test, so for an instruction cut short length is still the row's and
    // exceeds the number of bytes given.
    decoded.length = entry.length;
    if (bytes.size() < entry.length) {
        decoded.operands = db_operands(bytes);
        return finish();
    }
    decoded.complete = true;
    decoded.reassembles = encodable(entry, bytes.data(), address);
    decoded.mnemonic = entry.mnemonic;
    const std::optional<std::int32_t> target = raw_target(entry, bytes.data(), address);
    // The mask is the CPU's wrap: -2 becomes FFFE and 10005 becomes 0005. The 0 put in for a
    // missing target is not shown, since those operands do not use wrapped.
    const auto wrapped = static_cast<std::uint16_t>(target.value_or(0) & 0xFFFF);
    if (target) decoded.target = wrapped;
    const auto target_text = [labels, wrapped]() -> std::string {
        if (labels != nullptr) {
            if (const auto found = labels->find(wrapped); found != labels->end()) return found->second;
        }
        return hex_constant16(wrapped);
    };
    switch (entry.operand_kind) {
    case OperandKind::OPERAND_NONE:
    case OperandKind::OPERAND_NONE_ALT: break;
    case OperandKind::OPERAND_IMM8: decoded.operands = hex_constant8(bytes[1]); break;
    case OperandKind::OPERAND_ADDR16:
        decoded.operands = target ? target_text() : hex_constant16(word_at(bytes.data() + 1));
        break;
    case OperandKind::OPERAND_REL_PLUS:
    case OperandKind::OPERAND_REL_MINUS: decoded.operands = target_text(); break;
    case OperandKind::OPERAND_LP6: decoded.operands = hex_constant8(lp_operand(bytes[0])); break;
    case OperandKind::OPERAND_CAL13: decoded.operands = hex_constant16(wrapped); break;
    case OperandKind::OPERAND_IMM8_ADDR16: decoded.operands = hex_constant8(bytes[1]) + "," + target_text(); break;
    }
    return finish();
}

DecodedInstruction decode_in_memory(std::span<const std::uint8_t, 0x10000> memory, std::uint16_t address,
                                    const LabelMap* labels) {
    std::array<std::uint8_t, 4> bytes{};
    // At FFFE this takes FFFE, FFFF, 0000 and 0001.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = memory[(address + i) & 0xFFFF];
    return decode_instruction(bytes, address, labels);
}

}  // namespace kestrive
