#include "statement.h"

#include <array>

#include "../source/reader.h"
#include "../source/tokenizer.h"
#include "../symbols/expression.h"
#include "../symbols/symbols.h"
#include "conditional.h"
#include "data.h"
#include "incbin.h"
#include "name_index.h"
#include "opcodes.h"

namespace kestrive {

namespace {

constexpr NameIndex<5> PSEUDO_OP_INDEX(std::array<NamedCode, 12>{{
    {"EQU", PSEUDO_EQU},
    {"ORG", PSEUDO_ORG},
    {"START", PSEUDO_START},
    {"DS", PSEUDO_DS},
    {"DB", PSEUDO_DB},
    {"DW", PSEUDO_DW},
    {"DL", PSEUDO_DL},
    {"INCLUDE", PSEUDO_INCLUDE},
    {"INCBIN", PSEUDO_INCBIN},
    {"LIST", PSEUDO_LIST},
    {"NOLIST", PSEUDO_NOLIST},
    {"EJECT", PSEUDO_EJECT},
}});

Status evaluate(const AssemblerState& state, std::string_view text, ExprResult& result) {
    return evaluate_expression(text, state.pass, state.symbols, result);
}

// "EQU" with a label, first pass: the label takes the operand's value, or
// stays undefined until the second pass when the operand is not yet known.
Status equ_pass1(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (!f.has_field(1) || f.has_field(2)) return ERR_ILLEGAL_OPERAND;
    ExprResult result;
    Status status = evaluate(state, f.field(1), result);
    if (status != OK) return status;
    if (result.type == EXPR_UNDEFINED) return OK;
    if (state.set_definition_count != 0) {
        status = bind_set_aliases(state, f.label_text(), result.value);
        if (status == 1) return OK;  // the command line's value stands
        if (status != OK) return status;
    }
    return define_symbol(state.symbols, f.label_text(), result.value);
}

// "EQU" with a label, second pass: defines what the first pass left open.
Status equ_pass2(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    std::uint16_t known = 0;
    if (lookup_symbol(state.symbols, f.label_text(), known) == OK) return OK;
    ExprResult result;
    Status status = evaluate(state, f.field(1), result);
    if (status != OK) return status;
    if (define_symbol(state.symbols, f.label_text(), result.value) != OK) return ERR_LABEL_TYPE_MISMATCH;
    return OK;
}

// Returns CONTINUE_LINE when the statement goes on after the label.
constexpr Status CONTINUE_LINE = 0xFFFF;

Status label_step(AssemblerState& state, bool is_equ) {
    const LineFields& f = state.line_fields;
    if (state.pass != 0) return is_equ ? equ_pass2(state) : CONTINUE_LINE;
    Status status = validate_name(f.label_text());
    if (status != OK) return status;
    if (is_equ) return equ_pass1(state);
    if (!state.org_seen) return ERR_ORG_NOT_ENTRY;
    status = define_symbol(state.symbols, f.label_text(), state.location_counter);
    return status != OK ? status : CONTINUE_LINE;
}

Status org_statement(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    if (f.has_field(2) || !f.has_field(1)) return ERR_ILLEGAL_OPERAND;
    ExprResult result;
    Status status = evaluate(state, f.field(1), result);
    if (status != OK) return status;
    if (result.type == EXPR_UNDEFINED) return ERR_UNDEFINED_LABEL;
    if (result.value < state.location_counter) return ERR_OPERAND_RANGE_OVER;
    if (!state.org_seen) {
        state.load_address = result.value;
        state.org_seen = true;
    } else {
        o.length = static_cast<std::uint16_t>(result.value - state.location_counter);
    }
    o.line_address = result.value;
    state.location_counter = result.value;
    return OK;
}

Status start_statement(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_field(2)) return ERR_ILLEGAL_OPERAND;
    if (state.start_seen) return ERR_START_ALREADY_DEFINED;
    if (!f.has_field(1)) return ERR_ILLEGAL_OPERAND;
    ExprResult result;
    Status status = evaluate(state, f.field(1), result);
    if (status != OK) return status;
    if (result.type == EXPR_DEFINED) {
        state.exec_address = result.value;
        state.start_seen = true;
    }
    return OK;
}

Status ds_statement(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    if (!state.org_seen) return ERR_ORG_NOT_ENTRY;
    if (f.has_field(2)) return ERR_ILLEGAL_OPERAND;
    ExprResult result;
    if (evaluate(state, f.field(1), result) != OK) return ERR_ILLEGAL_OPERAND;
    if (result.type == EXPR_UNDEFINED) return ERR_UNDEFINED_LABEL;
    o.length = result.value;
    if (!fits_in_address_space(state.location_counter, result.value)) return ERR_ASSEMBLE_ADDRESS_OVERFLOW;
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + result.value);
    return OK;
}

Status incbin_statement(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (!f.has_field(1)) return ERR_ILLEGAL_OPERAND;
    std::string_view operand = f.field(1);
    if (operand.size() < 3) return ERR_INVALID_INCLUDE_NAME;
    if (operand.front() != '(' || operand.back() != ')') return ERR_ILLEGAL_OPERAND;
    Status status = include_binary(state, operand.substr(1, operand.size() - 2));
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + state.line_output.length);
    return status;
}

Status instruction(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    if (f.mnemonic().size() > MAX_MNEMONIC_LENGTH) return ERR_OPERATION_TYPE_MISMATCH;
    if (!state.org_seen) return ERR_ORG_NOT_ENTRY;

    Status first_failure = OK;
    if (f.has_field(1)) {
        ExprResult result;
        Status status = evaluate(state, f.field(1), result);
        if (status == OK) {
            o.operand_count = 1;
            if (result.type == EXPR_DEFINED) o.operand1 = result.value;
        } else {
            first_failure = status;
        }
    }
    if (f.has_field(2)) {
        ExprResult result;
        Status status = evaluate(state, f.field(2).substr(1), result);
        if (status == OK) {
            ++o.operand_count;
            if (result.type == EXPR_DEFINED) o.operand2 = result.value;
        } else if (first_failure == OK) {
            first_failure = status;
        }
    }

    std::optional<std::uint16_t> row = find_opcode(f.mnemonic_key);
    if (!row) return ERR_OPERATION_TYPE_MISMATCH;
    const OpcodeEntry& entry = OPCODE_TABLE[*row];
    o.opcode_index = *row;
    o.length = entry.length;
    o.cycle_index = entry.cycle_index;
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + entry.length);
    return first_failure;
}

// LIST, NOLIST and EJECT take effect before their operand is refused.
Status listing_control(AssemblerState& state, std::uint16_t code) {
    if (code == PSEUDO_LIST) state.listing_enabled = true;
    else if (code == PSEUDO_NOLIST) state.listing_enabled = false;
    else state.eject_pending = true;
    return state.line_fields.has_field(1) ? ERR_ILLEGAL_OPERAND : OK;
}

Status statement(AssemblerState& state) {
    std::uint16_t code = find_pseudo_op(state.line_fields.mnemonic_key);
    switch (code) {
    case PSEUDO_EQU:
        return state.pass == 0 ? ERR_EQU_WITHOUT_LABEL : OK;
    case PSEUDO_ORG: return org_statement(state);
    case PSEUDO_START: return start_statement(state);
    case PSEUDO_DS: return ds_statement(state);
    case PSEUDO_DB:
    case PSEUDO_DW:
    case PSEUDO_DL: return assemble_data(state, static_cast<PseudoOp>(code));
    case PSEUDO_INCLUDE:
        return push_include(state, state.line_fields.has_field(1), state.line_fields.field(1));
    case PSEUDO_INCBIN: return incbin_statement(state);
    case PSEUDO_LIST:
    case PSEUDO_NOLIST:
    case PSEUDO_EJECT: return listing_control(state, code);
    default: return instruction(state);
    }
}

}  // namespace

std::uint16_t find_pseudo_op(std::string_view upper_name) {
    return PSEUDO_OP_INDEX.find(upper_name, NOT_FOUND);
}

std::uint16_t find_pseudo_op(NameKey upper_name) {
    return PSEUDO_OP_INDEX.find(upper_name, NOT_FOUND);
}

Status assemble_line(AssemblerState& state) {
    LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    o.clear();
    f.clear();
    o.line_address = state.location_counter;

    LineBuffer buffer;
    std::string_view line;
    Status read = read_line(current_input(state), buffer, line);
    if (read == END_OF_SOURCE && state.include_depth != 0) {
        // The end of an INCLUDE file; an unterminated last line is dropped.
        pop_include(state);
        return OK;
    }
    if (read == ERR_LINE_TOO_LONG) return read;
    if (line.empty() || line[0] == '\0') return read;

    // The tokenizer ends the line at its first zero byte, as at its end.
    Status status = tokenize_line(line, f);
    if (status != OK) return status;

    const std::string& upper = f.mnemonic_upper;
    if (f.has_mnemonic()) {
        std::uint16_t conditional = find_conditional(f.mnemonic_key);
        if (conditional != NOT_FOUND) return assemble_conditional(state, conditional);
    }
    if (state.skip_state != 0) return OK;

    if (f.has_label()) {
        status = label_step(state, upper == "EQU");
        if (status != CONTINUE_LINE) return status;
    }
    if (!f.has_mnemonic()) return OK;
    return statement(state);
}

}  // namespace kestrive
