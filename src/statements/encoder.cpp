#include "encoder.h"

#include "conditional.h"
#include "opcodes.h"
#include "statement.h"

namespace kestrive {

Status encode_operands(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    if (!f.has_mnemonic()) return OK;
    if (find_conditional(f.mnemonic_key) != NOT_FOUND) return OK;

    std::uint16_t pseudo = find_pseudo_op(f.mnemonic_key);
    if (pseudo == PSEUDO_START) {
        if (state.start_seen && state.exec_address < state.load_address) return ERR_EXECUTE_ADDRESS_ILLEGAL;
        return OK;
    }
    if (pseudo != NOT_FOUND) return OK;
    if (o.length == 0) return OK;

    const OpcodeEntry& row = OPCODE_TABLE[o.opcode_index];
    o.bytes[0] = row.opcode;
    // Distances are measured on the true addresses, without 16-bit wrap.
    const std::int32_t address = o.line_address;
    const std::int32_t target = o.operand1;
    const bool counted = o.operand_count != 0;

    switch (row.operand_kind) {
    case OperandKind::OPERAND_NONE:
    case OperandKind::OPERAND_NONE_ALT:
        if (f.has_field(1)) return ERR_ILLEGAL_OPERAND;
        break;
    case OperandKind::OPERAND_IMM8:
        if (!counted) return ERR_ILLEGAL_OPERAND;
        if (target >= 256) return ERR_OPERAND_RANGE_OVER;
        o.bytes[1] = static_cast<std::uint8_t>(target);
        break;
    case OperandKind::OPERAND_ADDR16:
        if (!counted) return ERR_ILLEGAL_OPERAND;
        o.bytes[1] = static_cast<std::uint8_t>(target >> 8);
        o.bytes[2] = static_cast<std::uint8_t>(target & 0xFF);
        break;
    case OperandKind::OPERAND_REL_PLUS:
        if (!counted) return ERR_ILLEGAL_OPERAND;
        if (!(address < target && target - address <= 256)) return ERR_OPERAND_RANGE_OVER;
        o.bytes[1] = static_cast<std::uint8_t>(target - address - 1);
        break;
    case OperandKind::OPERAND_REL_MINUS:
        if (!counted) return ERR_ILLEGAL_OPERAND;
        if (!(target <= address && address - target <= 254)) return ERR_OPERAND_RANGE_OVER;
        o.bytes[1] = static_cast<std::uint8_t>(address - target + 1);
        break;
    case OperandKind::OPERAND_LP6:
        if (!counted) return ERR_ILLEGAL_OPERAND;
        if (target >= 64) return ERR_OPERAND_RANGE_OVER;
        o.bytes[0] = static_cast<std::uint8_t>(row.opcode | target);
        break;
    case OperandKind::OPERAND_CAL13:
        if (!counted) return ERR_ILLEGAL_OPERAND;
        if (target >= 8192) return ERR_OPERAND_RANGE_OVER;
        o.bytes[0] = static_cast<std::uint8_t>(row.opcode | (target >> 8));
        o.bytes[1] = static_cast<std::uint8_t>(target & 0xFF);
        break;
    case OperandKind::OPERAND_IMM8_ADDR16:
        if (o.operand_count != 2) return ERR_ILLEGAL_OPERAND;
        o.bytes[1] = static_cast<std::uint8_t>(o.operand1 & 0xFF);
        o.bytes[2] = static_cast<std::uint8_t>(o.operand2 >> 8);
        o.bytes[3] = static_cast<std::uint8_t>(o.operand2 & 0xFF);
        break;
    default:
        return ERR_OPERATION_TYPE_MISMATCH;
    }
    return OK;
}

}  // namespace kestrive
