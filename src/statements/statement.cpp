#include "statement.h"

#include <array>
#include <string>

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

Status evaluate(AssemblerState& state, std::string_view text, ExprResult& result) {
    return evaluate_operand(state, text, result);
}

// A pass-1 operand that must be known on the line that uses it (ORG, DS).
Status require_defined(AssemblerState& state, std::string_view text, ExprResult& result) {
    std::string undefined;
    Status status = evaluate_operand(state, text, result, &undefined);
    if (status == OK && result.type == EXPR_UNDEFINED)
        return state.diagnostics.raise(ERR_UNDEFINED_LABEL, undefined_before_use(undefined));
    return status;
}

// The detail of a failed name check of validate_name.
std::string name_problem(std::string_view what, std::string_view name, Status code) {
    if (code == ERR_ILLEGAL_OPERAND) return std::string("the ") + std::string(what) + " is empty";
    if (code == ERR_OPERAND_TOO_LONG)
        return quoted(name) + " has " + std::to_string(name.size()) + " characters, at most 16";
    return quoted(name) + " is no valid name: letters, digits, @ and _, not beginning with a digit";
}

// "EQU" with a label, first pass: the label takes the operand's value, or
// stays undefined until the second pass when the operand is not yet known.
Status equ_pass1(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (!f.has_field(1) || f.has_field(2))
        return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, "EQU takes exactly one operand");
    ExprResult result;
    Status status = evaluate(state, f.field(1), result);
    if (status != OK) return status;
    if (result.type == EXPR_UNDEFINED) return OK;
    if (state.set_definition_count != 0) {
        status = bind_set_aliases(state, f.label_text(), result.value);
        if (status == 1) return OK;  // the command line's value stands
        if (status != OK) return status;
    }
    return define_label(state, f.label_text(), result.value);
}

// "EQU" with a label, second pass: defines what the first pass left open.
Status equ_pass2(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    std::uint16_t known = 0;
    if (lookup_symbol(state.symbols, f.label_text(), known) == OK) return OK;
    ExprResult result;
    Status status = evaluate(state, f.field(1), result);
    if (status != OK) return status;
    if (define_symbol(state.symbols, f.label_text(), result.value) != OK)
        return state.diagnostics.raise(ERR_LABEL_TYPE_MISMATCH, quoted(f.label_text()) + " cannot be defined");
    return OK;
}

// Returns CONTINUE_LINE when the statement goes on after the label.
constexpr Status CONTINUE_LINE = 0xFFFF;

Status label_step(AssemblerState& state, bool is_equ) {
    const LineFields& f = state.line_fields;
    if (state.pass != 0) return is_equ ? equ_pass2(state) : CONTINUE_LINE;
    Status status = validate_name(f.label_text());
    if (status != OK) return state.diagnostics.raise(status, name_problem("label", f.label_text(), status));
    if (is_equ) return equ_pass1(state);
    if (!state.org_seen)
        return state.diagnostics.raise(ERR_ORG_NOT_ENTRY, "label " + quoted(f.label_text()) + " before the first ORG");
    status = define_label(state, f.label_text(), state.location_counter);
    return status != OK ? status : CONTINUE_LINE;
}

Status org_statement(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    if (f.has_field(2) || !f.has_field(1))
        return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, "ORG takes exactly one operand");
    ExprResult result;
    Status status = require_defined(state, f.field(1), result);
    if (status != OK) return status;
    if (result.value < state.location_counter)
        return state.diagnostics.raise(ERR_OPERAND_RANGE_OVER,
                                       quoted(f.field(1)) + " is " + hex_address(result.value) +
                                           ", below the location counter " + hex_address(state.location_counter));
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
    if (f.has_field(2)) return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, "START takes exactly one operand");
    if (state.start_seen)
        return state.diagnostics.raise(ERR_START_ALREADY_DEFINED,
                                       "an earlier START gave the execute address " + hex_address(state.exec_address));
    if (!f.has_field(1)) return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, "START takes exactly one operand");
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
    if (!state.org_seen) return state.diagnostics.raise(ERR_ORG_NOT_ENTRY, "DS before the first ORG");
    if (f.has_field(2)) return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, "DS takes exactly one operand");
    ExprResult result;
    Status status = require_defined(state, f.field(1), result);
    if (status == ERR_UNDEFINED_LABEL && state.pass == 0) return status;
    if (status != OK) return ERR_ILLEGAL_OPERAND;
    o.length = result.value;
    if (!fits_in_address_space(state.location_counter, result.value))
        return state.diagnostics.raise(ERR_ASSEMBLE_ADDRESS_OVERFLOW,
                                       past_end_of_memory(state.location_counter, result.value));
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + result.value);
    return OK;
}

Status incbin_statement(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    Diagnostics& d = state.diagnostics;
    if (!f.has_field(1)) return d.raise(ERR_ILLEGAL_OPERAND, "INCBIN needs a file name: INCBIN (NAME)");
    std::string_view operand = f.field(1);
    if (operand.size() < 3) return d.raise(ERR_INVALID_INCLUDE_NAME, quoted(operand) + " names no file");
    if (operand.front() != '(' || operand.back() != ')')
        return d.raise(ERR_ILLEGAL_OPERAND, quoted(operand) + " is no file name in parentheses: INCBIN (NAME)");
    Status status = include_binary(state, operand.substr(1, operand.size() - 2));
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + state.line_output.length);
    return status;
}

Status instruction(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    Diagnostics& d = state.diagnostics;
    auto unknown = [&] {
        return d.raise(ERR_OPERATION_TYPE_MISMATCH,
                       quoted(f.mnemonic()) + " is no instruction, directive or pseudo-instruction");
    };
    if (f.mnemonic().size() > MAX_MNEMONIC_LENGTH) return unknown();
    if (!state.org_seen) return d.raise(ERR_ORG_NOT_ENTRY, quoted(f.mnemonic()) + " before the first ORG");

    Status first_failure = OK;
    std::string first_detail;
    if (f.has_field(1)) {
        ExprResult result;
        Status status = evaluate(state, f.field(1), result);
        if (status == OK) {
            o.operand_count = 1;
            if (result.type == EXPR_DEFINED) o.operand1 = result.value;
        } else {
            first_failure = status;
            first_detail = d.detail();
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
            first_detail = d.detail();
        }
    }

    std::optional<std::uint16_t> row = find_opcode(f.mnemonic_key);
    if (!row) return unknown();
    const OpcodeEntry& entry = OPCODE_TABLE[*row];
    o.opcode_index = *row;
    o.length = entry.length;
    o.cycle_index = entry.cycle_index;
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + entry.length);
    if (first_failure != OK) d.set_detail(first_detail);
    return first_failure;
}

// LIST, NOLIST and EJECT take effect before their operand is refused.
Status listing_control(AssemblerState& state, std::uint16_t code) {
    if (code == PSEUDO_LIST) state.listing_enabled = true;
    else if (code == PSEUDO_NOLIST) state.listing_enabled = false;
    else state.eject_pending = true;
    if (!state.line_fields.has_field(1)) return OK;
    return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(state.line_fields.mnemonic_upper()) + " takes no operand");
}

Status statement(AssemblerState& state) {
    const std::optional<PseudoOp> pseudo = find_pseudo_op(state.line_fields.mnemonic_key);
    state.line_output.pseudo_op = pseudo;
    if (!pseudo) return instruction(state);
    const PseudoOp code = *pseudo;
    switch (code) {
    case PSEUDO_EQU:
        if (state.pass != 0) return OK;
        return state.diagnostics.raise(ERR_EQU_WITHOUT_LABEL, "EQU needs a name before it: NAME EQU VALUE");
    case PSEUDO_ORG: return org_statement(state);
    case PSEUDO_START: return start_statement(state);
    case PSEUDO_DS: return ds_statement(state);
    case PSEUDO_DB:
    case PSEUDO_DW:
    case PSEUDO_DL: return assemble_data(state, code);
    case PSEUDO_INCLUDE:
        return push_include(state, state.line_fields.has_field(1), state.line_fields.field(1));
    case PSEUDO_INCBIN: return incbin_statement(state);
    case PSEUDO_LIST:
    case PSEUDO_NOLIST:
    case PSEUDO_EJECT: return listing_control(state, code);
    default: return instruction(state);
    }
}

// "blank inside operand removed: '1 2' read as '12'".
void warn_joined_blank(AssemblerState& state) {
    const std::string& written = state.line_fields.joined_blank;
    std::string read;
    for (char c : written)
        if (c != ' ' && c != '\t') read += c;
    state.diagnostics.line_warning(state.current_file(), state.current_line(),
                                   "blank inside operand removed: " + quoted(written) + " read as " + quoted(read));
}

}  // namespace

std::string past_end_of_memory(std::uint16_t location_counter, std::uint64_t size) {
    return std::to_string(size) + " bytes at " + hex_address(location_counter) + " would end at " +
           hex_address(location_counter + size - 1) + ", past FFFFh";
}

std::optional<PseudoOp> find_pseudo_op(std::string_view upper_name) {
    return find_pseudo_op(NameKey{name_key(upper_name)});
}

Status assemble_line(AssemblerState& state) {
    LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    o.clear();
    f.clear();
    o.line_address = state.location_counter;

    state.diagnostics.clear();

    LineBuffer buffer;
    std::string_view line;
    const std::uint16_t level = state.include_depth;
    Status read = END_OF_SOURCE;
    if (!state.input_ended[level]) read = read_line(current_input(state), buffer, line);
    const bool empty = line.empty() || line[0] == '\0';
    if (read == END_OF_SOURCE && level != 0) {
        if (state.input_ended[level] || empty) {
            // The end of an INCLUDE file, listed as an empty line.
            pop_include(state);
            return OK;
        }
        // The file's last line has no line feed, or a Ctrl-Z ended it: the
        // line is assembled, and the file ends at the next step.
        state.input_ended[level] = true;
        read = OK;
    }
    if (read == ERR_LINE_TOO_LONG) {
        return state.diagnostics.raise(read, std::to_string(LINE_READ_LIMIT) + " bytes without a line feed");
    }
    if (empty) return read;

    // The tokenizer ends the line at its first zero byte, as at its end.
    std::string problem;
    Status status = tokenize_line(line, f, &problem);
    if (status != OK) return state.diagnostics.raise(status, std::move(problem));

    const std::string_view upper = f.mnemonic_upper();
    const std::optional<ConditionalCode> conditional =
        f.has_mnemonic() ? find_conditional(f.mnemonic_key) : std::nullopt;
    if (state.pass == 0 && !f.joined_blank.empty() && (state.skip_state == 0 || conditional))
        warn_joined_blank(state);
    if (conditional) return assemble_conditional(state, *conditional);
    if (state.skip_state != 0) return OK;

    if (f.has_label()) {
        status = label_step(state, upper == "EQU");
        if (status != CONTINUE_LINE) return status;
    }
    if (!f.has_mnemonic()) return OK;
    return statement(state);
}

}  // namespace kestrive
