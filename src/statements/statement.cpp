/*
 * Carries out one source line per call, in either of two passes. assemble_line reads the line from
 * the current source, has it split into fields, and offers it first to the conditionals, then to
 * the label step, then to the dispatcher, which picks a directive handler or the opcode table. The
 * steps share the StatementContext: they read ctx.fields, leave their result in ctx.output and
 * move ctx.pass.location_counter. Address labels, DS and instructions need an earlier ORG, while
 * EQU does not. A failure comes back as a Status, with its detail left in ctx.diagnostics.
 */
#include "statements/statement.h"

#include <array>
#include <string>

#include "base/name_index.h"
#include "source/reader.h"
#include "source/tokenizer.h"
#include "statements/conditional.h"
#include "statements/data.h"
#include "statements/hints.h"
#include "statements/incbin.h"
#include "statements/opcodes.h"
#include "symbols/expression.h"
#include "symbols/symbols.h"

namespace kestrive {

Status evaluate_operand(StatementContext& ctx, std::string_view text, ExprResult& result, std::string* undefined) {
    return evaluate_operand(ctx.symbols, ctx.pass.which, ctx.diagnostics, text, result, undefined);
}

Status define_label(StatementContext& ctx, std::string_view name, std::uint16_t value) {
    return define_label(ctx.symbols, ctx.diagnostics, name, value);
}

namespace {

// A pass-1 operand that must be known on the line that uses it (ORG, DS).
Status require_defined(StatementContext& ctx, std::string_view text, ExprResult& result) {
    std::string undefined;
    Status status = evaluate_operand(ctx, text, result, &undefined);
    // An unknown name gets this far with OK only in the first pass; in the second, the evaluation
    // itself fails with the same code. ORG and DS cannot wait for the second pass, because the
    // addresses of all labels after them depend on the value.
    if (status == OK && result.type == EXPR_UNDEFINED)
        return ctx.diagnostics.raise(ERR_UNDEFINED_LABEL, undefined_before_use(undefined));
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
Status equ_pass1(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    if (!f.has_field(1) || f.has_field(2))
        return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, "EQU takes exactly one operand");
    ExprResult result;
    Status status = evaluate_operand(ctx, f.field(1), result);
    if (status != OK) return status;
    // A forward reference is no failure here: the label stays out of the table and equ_pass2 fills
    // it in. That covers one step only. With A EQU B, B EQU C, C EQU 5 in this order, the first
    // pass defines just C, and the second fails at A because B still has no value there.
    if (result.type == EXPR_UNDEFINED) return OK;
    if (ctx.options.set_definition_count != 0) {
        status = bind_set_aliases(ctx.options, ctx.symbols, ctx.diagnostics, f.label_text(), result.value);
        // This test has to come before the general one, which would pass the 1 up as a failure.
        if (status == 1) return OK;  // the command line's value stands
        if (status != OK) return status;
    }
    return define_label(ctx, f.label_text(), result.value);
}

// "EQU" with a label, second pass: defines what the first pass left open.
Status equ_pass2(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    std::uint16_t known = 0;
    // A name that got its value in the first pass keeps it, and its operand is not evaluated
    // again.
    if (lookup_symbol(ctx.symbols, f.label_text(), known) == OK) return OK;
    ExprResult result;
    Status status = evaluate_operand(ctx, f.field(1), result);
    if (status != OK) return status;
    if (define_symbol(ctx.symbols, f.label_text(), result.value) != OK)
        return ctx.diagnostics.raise(ERR_LABEL_TYPE_MISMATCH, quoted(f.label_text()) + " cannot be defined");
    return OK;
}

// Returns CONTINUE_LINE when the statement goes on after the label.
constexpr Status CONTINUE_LINE = 0xFFFF;

// Settles the label before the statement runs. An EQU line ends here in both passes, since neither
// EQU function returns CONTINUE_LINE, so statement() meets EQU only when the label is missing.
// Other labels are fixed in the first pass and need nothing in the second.
Status label_step(StatementContext& ctx, bool is_equ) {
    const LineFields& f = ctx.fields;
    if (!ctx.pass.first()) return is_equ ? equ_pass2(ctx) : CONTINUE_LINE;
    Status status = validate_name(f.label_text());
    if (status != OK) return ctx.diagnostics.raise(status, name_problem("label", f.label_text(), status));
    // EQU leaves before the ORG test because its value does not come from the location counter, so
    // constants may stand above the first ORG.
    if (is_equ) return equ_pass1(ctx);
    if (!ctx.pass.org_seen)
        return ctx.diagnostics.raise(ERR_ORG_NOT_ENTRY, "label " + quoted(f.label_text()) + " before the first ORG");
    // The label takes the counter as it is before the statement moves it: on a DS line it names
    // the start of the block, and on a later ORG line the address before the jump.
    status = define_label(ctx, f.label_text(), ctx.pass.location_counter);
    return status != OK ? status : CONTINUE_LINE;
}

Status org_statement(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    LineOutput& o = ctx.output;
    if (f.has_field(2) || !f.has_field(1))
        return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, "ORG takes exactly one operand");
    ExprResult result;
    Status status = require_defined(ctx, f.field(1), result);
    if (status != OK) return status;
    // The counter may stay or go forward, never back; an ORG to the current address is accepted
    // and gives a length of 0.
    if (result.value < ctx.pass.location_counter)
        return ctx.diagnostics.raise(ERR_OPERAND_RANGE_OVER,
                                       quoted(f.field(1)) + " is " + hex_address(result.value) +
                                           ", below the location counter " + hex_address(ctx.pass.location_counter));
    // The first ORG fixes the load address and produces no bytes. A later one reports the gap as
    // its length: at counter 0x8010, ORG &8100 gives 0xF0. The gap must be taken before the
    // counter is overwritten below.
    if (!ctx.pass.org_seen) {
        ctx.pass.load_address = result.value;
        ctx.pass.org_seen = true;
    } else {
        o.length = static_cast<std::uint16_t>(result.value - ctx.pass.location_counter);
    }
    // Replaces the address assemble_line stored, which was the counter before the ORG.
    o.line_address = result.value;
    ctx.pass.location_counter = result.value;
    return OK;
}

Status start_statement(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    if (f.has_field(2)) return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, "START takes exactly one operand");
    // Tested before the missing operand, so a second START without one is reported as a duplicate.
    if (ctx.pass.start_seen)
        return ctx.diagnostics.raise(ERR_START_ALREADY_DEFINED,
                                       "an earlier START gave the execute address " + hex_address(ctx.pass.exec_address));
    if (!f.has_field(1)) return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, "START takes exactly one operand");
    ExprResult result;
    Status status = evaluate_operand(ctx, f.field(1), result);
    if (status != OK) return status;
    // With a name not yet known in the first pass, START succeeds but leaves the execute address
    // and start_seen alone, so the second pass can still set them.
    if (result.type == EXPR_DEFINED) {
        ctx.pass.exec_address = result.value;
        ctx.pass.start_seen = true;
    }
    return OK;
}

Status ds_statement(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    LineOutput& o = ctx.output;
    if (!ctx.pass.org_seen) return ctx.diagnostics.raise(ERR_ORG_NOT_ENTRY, "DS before the first ORG");
    if (f.has_field(2)) return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, "DS takes exactly one operand");
    ExprResult result;
    Status status = require_defined(ctx, f.field(1), result);
    if (status == ERR_UNDEFINED_LABEL && ctx.pass.first()) return status;
    // Any other evaluation failure is returned under this one code, while the detail the
    // evaluation recorded stays. DS 70000, for example, fails as out of range inside the
    // evaluation but leaves here as an illegal operand.
    if (status != OK) return ERR_ILLEGAL_OPERAND;
    o.length = result.value;
    if (!fits_in_address_space(ctx.pass.location_counter, result.value))
        return ctx.diagnostics.raise(ERR_ASSEMBLE_ADDRESS_OVERFLOW,
                                       past_end_of_memory(ctx.pass.location_counter, result.value));
    // A block may fill memory to its last byte: 16 bytes at 0xFFF0 sum to 0x10000, pass the test
    // above, and the cast wraps the counter to 0. With 17 bytes the test fails and the counter
    // stays where it was.
    ctx.pass.location_counter = static_cast<std::uint16_t>(ctx.pass.location_counter + result.value);
    return OK;
}

Status incbin_statement(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    Diagnostics& d = ctx.diagnostics;
    if (!f.has_field(1)) return d.raise(ERR_ILLEGAL_OPERAND, "INCBIN needs a file name: INCBIN (NAME)");
    std::string_view operand = f.field(1);
    // Two parentheses and at least one character between them make three. Testing this first also
    // means that the stripping below cannot run short: (DATA) has 6 characters, and substr(1, 4)
    // gives DATA.
    if (operand.size() < 3) return d.raise(ERR_INVALID_INCLUDE_NAME, quoted(operand) + " names no file");
    if (operand.front() != '(' || operand.back() != ')')
        return d.raise(ERR_ILLEGAL_OPERAND, quoted(operand) + " is no file name in parentheses: INCBIN (NAME)");
    Status status = include_binary(ctx, operand.substr(1, operand.size() - 2));
    // The counter moves by the length held in ctx.output whatever the status is, so a failure that
    // left a length there still moves it.
    ctx.pass.location_counter = static_cast<std::uint16_t>(ctx.pass.location_counter + ctx.output.length);
    return status;
}

// Evaluates both operands before looking up the mnemonic, and holds back an operand failure until
// the line has its opcode and length. An unknown mnemonic therefore takes precedence over a bad
// operand.
Status instruction(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    LineOutput& o = ctx.output;
    Diagnostics& d = ctx.diagnostics;
    auto unknown = [&] {
        return d.raise(ERR_OPERATION_TYPE_MISMATCH, quoted(f.mnemonic()) +
                                                        " is no instruction, directive or pseudo-instruction" +
                                                        unknown_mnemonic_hints(f));
    };
    if (f.mnemonic().size() > MAX_MNEMONIC_LENGTH) return unknown();
    if (!ctx.pass.org_seen) return d.raise(ERR_ORG_NOT_ENTRY, quoted(f.mnemonic()) + " before the first ORG");

    Status first_failure = OK;
    // A copy is needed because evaluating the second operand can replace the detail held in the
    // diagnostics.
    std::string first_detail;
    if (f.has_field(1)) {
        ExprResult result;
        Status status = evaluate_operand(ctx, f.field(1), result);
        if (status == OK) {
            o.operand_count = 1;
            // An operand with a name still unknown counts as present but stores no value; this
            // happens in the first pass only, where the count and length matter.
            if (result.type == EXPR_DEFINED) o.operand1 = result.value;
        } else {
            first_failure = status;
            first_detail = d.detail();
        }
    }
    if (f.has_field(2)) {
        ExprResult result;
        // The field is evaluated without its first character, so it must hold at least one:
        // substr(1) throws on an empty view.
        Status status = evaluate_operand(ctx, f.field(2).substr(1), result);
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
    // The counter advances even when an operand failed, so the labels that follow keep the
    // addresses they would have had.
    ctx.pass.location_counter = static_cast<std::uint16_t>(ctx.pass.location_counter + entry.length);
    // Puts the first operand's detail back in case the second one failed too, so that code and
    // detail belong together.
    if (first_failure != OK) d.set_detail(first_detail);
    return first_failure;
}

// LIST, NOLIST and EJECT take effect before their operand is refused.
Status listing_control(StatementContext& ctx, PseudoOp code) {
    if (code == PSEUDO_LIST) ctx.pass.listing_enabled = true;
    else if (code == PSEUDO_NOLIST) ctx.pass.listing_enabled = false;
    else ctx.pass.eject_pending = true;
    if (!ctx.fields.has_field(1)) return OK;
    return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(ctx.fields.mnemonic_upper()) + " takes no operand");
}

Status statement(StatementContext& ctx) {
    const std::optional<PseudoOp> pseudo = find_pseudo_op(ctx.fields.mnemonic_key);
    ctx.output.pseudo_op = pseudo;
    if (!pseudo) return instruction(ctx);
    const PseudoOp code = *pseudo;
    switch (code) {
    case PSEUDO_EQU:
        // Reported in the first pass only, so the same line does not fail twice.
        if (!ctx.pass.first()) return OK;
        return ctx.diagnostics.raise(ERR_EQU_WITHOUT_LABEL, "EQU needs a name before it: NAME EQU VALUE");
    case PSEUDO_ORG: return org_statement(ctx);
    case PSEUDO_START: return start_statement(ctx);
    case PSEUDO_DS: return ds_statement(ctx);
    case PSEUDO_DB:
    case PSEUDO_DW:
    case PSEUDO_DL: return assemble_data(ctx, code);
    case PSEUDO_INCLUDE:
        return push_include(ctx.sources, ctx.diagnostics, ctx.fields.has_field(1), ctx.fields.field(1),
                            ctx.pass.first());
    case PSEUDO_INCBIN: return incbin_statement(ctx);
    case PSEUDO_LIST:
    case PSEUDO_NOLIST:
    case PSEUDO_EJECT: return listing_control(ctx, code);
    default: return instruction(ctx);
    }
}

// "blank inside operand removed: '1 2' read as '12'".
void warn_joined_blank(StatementContext& ctx) {
    const std::string& written = ctx.fields.joined_blank;
    std::string read;
    for (char c : written)
        if (c != ' ' && c != '\t') read += c;
    ctx.diagnostics.line_warning(ctx.sources.current_file(), ctx.sources.current_line(),
                                   "blank inside operand removed: " + quoted(written) + " read as " + quoted(read));
}

}  // namespace

// Names the address of the last byte, hence the minus 1. The 64-bit size keeps the sum from
// wrapping: 17 bytes at 0xFFF0 end at 0x10000, not at 0.
std::string past_end_of_memory(std::uint16_t location_counter, std::uint64_t size) {
    return std::to_string(size) + " bytes at " + hex_address(location_counter) + " would end at " +
           hex_address(location_counter + size - 1) + ", past FFFFh";
}

std::optional<PseudoOp> find_pseudo_op(std::string_view upper_name) {
    return find_pseudo_op(NameKey{name_key(upper_name)});
}

Status assemble_line(StatementContext& ctx) {
    LineFields& f = ctx.fields;
    LineOutput& o = ctx.output;
    // Both are emptied before the read, so a line that ends early leaves nothing of the line
    // before it.
    o.clear();
    f.clear();
    o.line_address = ctx.pass.location_counter;

    ctx.diagnostics.clear();

    LineBuffer buffer;
    std::string_view line;
    const std::uint16_t level = ctx.sources.depth;
    Status read = END_OF_SOURCE;
    // A source marked as ended is not read again: the status stays END_OF_SOURCE and the line
    // empty, which leads straight to the pop below. If an INCLUDE file ends in NOP without a line
    // feed, one call assembles NOP and sets the mark, and the next call closes the file.
    if (!ctx.sources.ended[level]) read = read_line(ctx.sources.current_input(), buffer, line);
    const bool empty = line.empty() || line[0] == '\0';
    if (read == END_OF_SOURCE && level != 0) {
        if (ctx.sources.ended[level] || empty) {
            // The end of an INCLUDE file, listed as an empty line.
            pop_include(ctx.sources);
            return OK;
        }
        // The file's last line has no line feed, or a Ctrl-Z ended it: the
        // line is assembled, and the file ends at the next step.
        ctx.sources.ended[level] = true;
        read = OK;
    }
    if (read == ERR_LINE_TOO_LONG) {
        return ctx.diagnostics.raise(read, std::to_string(LINE_READ_LIMIT) + " bytes without a line feed");
    }
    // A blank line returns OK here, and the main source returns END_OF_SOURCE once nothing is
    // left. If its last line has text but no line feed, that text is assembled first and the end
    // is reported by a later call.
    if (empty) return read;

    // The tokenizer ends the line at its first zero byte, as at its end.
    std::string problem;
    // Lines in a skipped block are tokenized too, since only the mnemonic tells whether they are
    // conditionals; a line that cannot be tokenized fails even there.
    Status status = tokenize_line(line, f, &problem);
    if (status != OK) return ctx.diagnostics.raise(status, std::move(problem));

    const std::string_view upper = f.mnemonic_upper();
    const std::optional<ConditionalCode> conditional =
        f.has_mnemonic() ? find_conditional(f.mnemonic_key) : std::nullopt;
    // Given in one pass so that it does not appear twice, and for skipped lines only when they are
    // conditionals, which are still carried out.
    if (ctx.pass.first() && !f.joined_blank.empty() && (ctx.pass.skip_state == 0 || conditional))
        warn_joined_blank(ctx);
    // Has to come before the skip test, or the conditional that ends a skipped block would itself
    // be skipped. It also comes before label_step, which such a line does not reach.
    if (conditional) return assemble_conditional(ctx, *conditional);
    if (ctx.pass.skip_state != 0) return OK;

    if (f.has_label()) {
        status = label_step(ctx, upper == "EQU");
        if (status != CONTINUE_LINE) return status;
    }
    if (!f.has_mnemonic()) return OK;
    return statement(ctx);
}

}  // namespace kestrive
