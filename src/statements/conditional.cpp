/*
 * Runs the IF, ELSE and ENDIF statements by switching skip_state, which is 0 while lines count and
 * nonzero while they are skipped. A name is looked up as a code, and the code selects the handler.
 * IF saves the current state on condition_stack, ELSE flips it and ENDIF restores it, so
 * condition_depth is both the number of open blocks and the index of the next entry to fill.
 */
#include "statements/conditional.h"

#include <array>
#include <string>

#include "base/name_index.h"
#include "symbols/expression.h"
#include "symbols/symbols.h"

namespace kestrive {

namespace {

// The detail of 9 on a conditional line: a label, or operands it does not take.
Status malformed(StatementContext& ctx, std::string_view name, bool has_label) {
    if (has_label) return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(name) + " takes no label");
    return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(name) == "IF"
                                                            ? "IF takes exactly one operand"
                                                            : std::string(name) + " takes no operand");
}

Status if_directive(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    // Field 0 is the mnemonic, so a field 2 means a second operand; a missing operand is left to
    // evaluate_operand.
    if (f.has_label() || f.has_field(2)) return malformed(ctx, "IF", f.has_label());
    ExprResult result;
    std::string undefined;
    Status status = evaluate_operand(ctx, f.field(1), result, &undefined);
    if (status != OK) return status;
    // Evaluation can succeed with an undefined result, but the branch must be chosen now, so that
    // is an error here.
    if (result.type == EXPR_UNDEFINED)
        return ctx.diagnostics.raise(ERR_UNDEFINED_LABEL, undefined_before_use(undefined));
    ctx.pass.condition_stack[ctx.pass.condition_depth] = ctx.pass.skip_state;
    // Inside a skipped region the state stays as it is, even for a true condition. With state 0,
    // IF 0 saves 0 and sets 1; a nested IF 1 then saves 1 and changes nothing.
    if (ctx.pass.skip_state == 0 && result.value == 0) ctx.pass.skip_state = 1;
    if (ctx.pass.condition_depth < ctx.pass.open_ifs.size()) {
        // assign keeps the entry's storage, so IF lines allocate nothing
        // once a name of that length has been seen at this depth.
        PassState::OpenIf& open = ctx.pass.open_ifs[ctx.pass.condition_depth];
        open.file.assign(ctx.sources.current_file());
        open.line = ctx.sources.current_line();
    }
    ++ctx.pass.condition_depth;
    if (ctx.pass.condition_depth > MAX_CONDITION_DEPTH)
        return ctx.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF,
                                       "more than " + std::to_string(MAX_CONDITION_DEPTH) + " IF blocks open at once");
    return OK;
}

Status else_directive(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    if (f.has_label() || f.has_field(1)) return malformed(ctx, "ELSE", f.has_label());
    if (ctx.pass.condition_depth == 0) return ctx.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF, "ELSE without IF");
    // A block inside a skipped region stays skipped whatever its branches.
    if (ctx.pass.condition_stack[ctx.pass.condition_depth - 1] != 0) return OK;
    // The saved state is 0 here, so the flip starts the branch that the condition did not choose.
    ctx.pass.skip_state = ctx.pass.skip_state == 0 ? 1 : 0;
    return OK;
}

Status endif_directive(StatementContext& ctx) {
    const LineFields& f = ctx.fields;
    if (f.has_label() || f.has_field(1)) return malformed(ctx, "ENDIF", f.has_label());
    if (ctx.pass.condition_depth == 0) return ctx.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF, "ENDIF without IF");
    --ctx.pass.condition_depth;
    // Restores the state from before the matching IF, whichever branch was active.
    ctx.pass.skip_state = ctx.pass.condition_stack[ctx.pass.condition_depth];
    return OK;
}

}  // namespace

std::optional<ConditionalCode> find_conditional(std::string_view upper_name) {
    return find_conditional(NameKey{name_key(upper_name)});
}

Status assemble_conditional(StatementContext& ctx, ConditionalCode code) {
    switch (code) {
    case COND_IF: return if_directive(ctx);
    case COND_ELSE: return else_directive(ctx);
    default: return endif_directive(ctx);
    }
}

}  // namespace kestrive
