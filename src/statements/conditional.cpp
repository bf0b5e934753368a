#include "conditional.h"

#include <array>
#include <string>

#include "../symbols/expression.h"
#include "../symbols/symbols.h"
#include "name_index.h"

namespace kestrive {

namespace {

// The detail of 9 on a conditional line: a label, or operands it does not take.
Status malformed(AssemblerState& state, std::string_view name, bool has_label) {
    if (has_label) return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(name) + " takes no label");
    return state.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(name) == "IF"
                                                            ? "IF takes exactly one operand"
                                                            : std::string(name) + " takes no operand");
}

Status if_directive(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_label() || f.has_field(2)) return malformed(state, "IF", f.has_label());
    ExprResult result;
    std::string undefined;
    Status status = evaluate_operand(state, f.field(1), result, &undefined);
    if (status != OK) return status;
    if (result.type == EXPR_UNDEFINED)
        return state.diagnostics.raise(ERR_UNDEFINED_LABEL, undefined_before_use(undefined));
    state.condition_stack[state.condition_depth] = state.skip_state;
    if (state.skip_state == 0 && result.value == 0) state.skip_state = 1;
    if (state.condition_depth < state.open_ifs.size()) {
        // assign keeps the entry's storage, so IF lines allocate nothing
        // once a name of that length has been seen at this depth.
        AssemblerState::OpenIf& open = state.open_ifs[state.condition_depth];
        open.file.assign(state.current_file());
        open.line = state.current_line();
    }
    ++state.condition_depth;
    if (state.condition_depth > MAX_CONDITION_DEPTH)
        return state.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF,
                                       "more than " + std::to_string(MAX_CONDITION_DEPTH) + " IF blocks open at once");
    return OK;
}

Status else_directive(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_label() || f.has_field(1)) return malformed(state, "ELSE", f.has_label());
    if (state.condition_depth == 0) return state.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF, "ELSE without IF");
    // A block inside a skipped region stays skipped whatever its branches.
    if (state.condition_stack[state.condition_depth - 1] != 0) return OK;
    state.skip_state = state.skip_state == 0 ? 1 : 0;
    return OK;
}

Status endif_directive(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_label() || f.has_field(1)) return malformed(state, "ENDIF", f.has_label());
    if (state.condition_depth == 0) return state.diagnostics.raise(ERR_ILLEGAL_IF_ENDIF, "ENDIF without IF");
    --state.condition_depth;
    state.skip_state = state.condition_stack[state.condition_depth];
    return OK;
}

}  // namespace

std::optional<ConditionalCode> find_conditional(std::string_view upper_name) {
    return find_conditional(NameKey{name_key(upper_name)});
}

Status assemble_conditional(AssemblerState& state, ConditionalCode code) {
    switch (code) {
    case COND_IF: return if_directive(state);
    case COND_ELSE: return else_directive(state);
    default: return endif_directive(state);
    }
}

}  // namespace kestrive
