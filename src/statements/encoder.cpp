#include "statements/encoder.h"

#include <optional>
#include <string>

#include "statements/conditional.h"
#include "statements/opcodes.h"
#include "statements/statement.h"

namespace kestrive {

namespace {

// The relative jump of the other direction: the mnemonic with its last
// letter P turned into M or M into P ("JRNZP" -> "JRNZM"), when that names
// an instruction; else empty.
std::string twin(std::string_view mnemonic, char last) {
    // The last letter must be the opposite of the wanted one, so an instruction is never offered
    // as its own replacement.
    if (mnemonic.empty() || mnemonic.back() != (last == 'M' ? 'P' : 'M')) return {};
    std::string name(mnemonic.substr(0, mnemonic.size() - 1));
    name += last;
    return find_opcode(name) ? name : std::string{};
}

// The absolute jump with the same condition as a relative one ("JRNZP" ->
// "JPNZ", "JRP" -> "JP"), when there is one; else empty.
std::string absolute_jump(std::string_view mnemonic) {
    // The length test keeps size() - 3 below from wrapping; for JRP that is 0 and the name stays
    // JP.
    if (mnemonic.size() < 3 || mnemonic.substr(0, 2) != "JR") return {};
    std::string name = "JP";
    name += mnemonic.substr(2, mnemonic.size() - 3);
    return find_opcode(name) ? name : std::string{};
}

// Why a relative jump cannot reach its target: where the target lies, how
// far, and what to use instead.
std::string jump_problem(std::string_view mnemonic, bool forward, std::int32_t address, std::int32_t target) {
    std::string text = "target " + hex_address(static_cast<std::uint32_t>(target));
    const std::int32_t distance = target - address;
    if (distance == 0) {
        text += " is the instruction's own address";
    } else {
        const std::int32_t bytes = distance < 0 ? -distance : distance;
        text += " lies " + std::to_string(bytes) + (bytes == 1 ? " byte " : " bytes ") +
                (distance < 0 ? "behind" : "ahead of") + " the instruction at " +
                hex_address(static_cast<std::uint32_t>(address));
    }
    // Distance 0 is wrong only for a forward jump; the backward form accepts it and stores 1.
    const bool wrong_direction = forward ? distance <= 0 : distance > 0;
    if (wrong_direction) {
        const std::string other = twin(mnemonic, forward ? 'M' : 'P');
        text += "; " + std::string(mnemonic) + (forward ? " jumps forwards only" : " jumps backwards only");
        if (!other.empty()) text += ": use " + other;
        return text;
    }
    // Only too great a distance remains here: a forward jump from 0x0100 to 0x0201 spans 257
    // bytes, one above the limit.
    text += forward ? "; 256 bytes at most" : "; 254 bytes at most";
    const std::string far = absolute_jump(mnemonic);
    if (!far.empty()) text += ": use " + far;
    return text;
}

// The detail of 18 for an operand above its limit.
std::string above_limit(std::string_view operand, std::int32_t value, std::int32_t limit) {
    return quoted(operand) + " is " + std::to_string(value) + ", at most " + std::to_string(limit);
}

}  // namespace

Status encode_operands(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    LineOutput& o = ctx.output;
    if (!f.has_mnemonic()) return OK;
    if (find_conditional(f.mnemonic_key)) return OK;

    if (o.pseudo_op == PSEUDO_START) {
        if (ctx.pass.start_seen && ctx.pass.exec_address < ctx.pass.load_address)
            return ctx.diagnostics.raise(ERR_EXECUTE_ADDRESS_ILLEGAL,
                                           "the execute address " + hex_address(ctx.pass.exec_address) +
                                               " lies below the load address " + hex_address(ctx.pass.load_address));
        return OK;
    }
    if (o.pseudo_op) return OK;
    if (o.length == 0) return OK;

    const OpcodeEntry& row = OPCODE_TABLE[o.opcode_index];
    o.bytes[0] = row.opcode;
    // Distances are measured on the true addresses, without 16-bit wrap.
    const std::int32_t address = o.line_address;
    const std::int32_t target = o.operand1;
    const bool counted = o.operand_count != 0;
    Diagnostics& d = ctx.diagnostics;
    const std::string_view name = row.mnemonic;
    const std::string_view operand = f.field(1);
    auto missing = [&] { return d.raise(ERR_ILLEGAL_OPERAND, std::string(name) + " needs an operand"); };

    switch (row.operand_kind) {
    case OperandKind::OPERAND_NONE:
    case OperandKind::OPERAND_NONE_ALT:
        if (f.has_field(1)) return d.raise(ERR_ILLEGAL_OPERAND, std::string(name) + " takes no operand");
        break;
    case OperandKind::OPERAND_IMM8:
        if (!counted) return missing();
        if (target >= 256) return d.raise(ERR_OPERAND_RANGE_OVER, above_limit(operand, target, 255));
        o.bytes[1] = static_cast<std::uint8_t>(target);
        break;
    case OperandKind::OPERAND_ADDR16:
        if (!counted) return missing();
        o.bytes[1] = static_cast<std::uint8_t>(target >> 8);
        o.bytes[2] = static_cast<std::uint8_t>(target & 0xFF);
        break;
    case OperandKind::OPERAND_REL_PLUS:
    case OperandKind::OPERAND_REL_MINUS: {
        if (!counted) return missing();
        const bool forward = is_forward(row.operand_kind);
        const std::optional<std::uint8_t> distance = relative_distance(address, target, forward);
        if (!distance) return d.raise(ERR_OPERAND_RANGE_OVER, jump_problem(name, forward, address, target));
        o.bytes[1] = *distance;
        break;
    }
    case OperandKind::OPERAND_LP6:
        if (!counted) return missing();
        if (target >= static_cast<std::int32_t>(LP_OPERAND_LIMIT))
            return d.raise(ERR_OPERAND_RANGE_OVER, above_limit(operand, target, LP_OPERAND_LIMIT - 1));
        o.bytes[0] = lp_opcode(static_cast<std::uint8_t>(target));
        break;
    case OperandKind::OPERAND_CAL13:
        if (!counted) return missing();
        if (target >= static_cast<std::int32_t>(CAL_TARGET_LIMIT))
            return d.raise(ERR_OPERAND_RANGE_OVER, above_limit(operand, target, CAL_TARGET_LIMIT - 1));
        o.bytes[0] = cal_opcode(static_cast<std::uint16_t>(target));
        o.bytes[1] = static_cast<std::uint8_t>(target & 0xFF);
        break;
    case OperandKind::OPERAND_IMM8_ADDR16:
        if (o.operand_count != 2)
            return d.raise(ERR_ILLEGAL_OPERAND, std::string(name) + " needs two operands: VALUE,ADDRESS");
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
