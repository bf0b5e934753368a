#include "conditional.h"

#include <array>

#include "../symbols/expression.h"
#include "name_index.h"

namespace kestrive {

namespace {

constexpr NameIndex<3> CONDITIONAL_INDEX(std::array<NamedCode, 3>{{
    {"IF", COND_IF},
    {"ELSE", COND_ELSE},
    {"ENDIF", COND_ENDIF},
}});

Status if_directive(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_label() || f.has_field(2)) return ERR_ILLEGAL_OPERAND;
    ExprResult result;
    Status status = evaluate_expression(f.field(1), state.pass, state.symbols, result);
    if (status != OK) return status;
    if (result.type == EXPR_UNDEFINED) return ERR_UNDEFINED_LABEL;
    state.condition_stack[state.condition_depth] = state.skip_state;
    if (state.skip_state == 0 && result.value == 0) state.skip_state = 1;
    ++state.condition_depth;
    if (state.condition_depth > MAX_CONDITION_DEPTH) return ERR_ILLEGAL_IF_ENDIF;
    return OK;
}

Status else_directive(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_label() || f.has_field(1)) return ERR_ILLEGAL_OPERAND;
    if (state.condition_depth == 0) return ERR_ILLEGAL_IF_ENDIF;
    // A block inside a skipped region stays skipped whatever its branches.
    if (state.condition_stack[state.condition_depth - 1] != 0) return OK;
    state.skip_state = state.skip_state == 0 ? 1 : 0;
    return OK;
}

Status endif_directive(AssemblerState& state) {
    const LineFields& f = state.line_fields;
    if (f.has_label() || f.has_field(1)) return ERR_ILLEGAL_OPERAND;
    if (state.condition_depth == 0) return ERR_ILLEGAL_IF_ENDIF;
    --state.condition_depth;
    state.skip_state = state.condition_stack[state.condition_depth];
    return OK;
}

}  // namespace

std::uint16_t find_conditional(std::string_view upper_name) {
    return CONDITIONAL_INDEX.find(upper_name, NOT_FOUND);
}

std::uint16_t find_conditional(NameKey upper_name) {
    return CONDITIONAL_INDEX.find(upper_name, NOT_FOUND);
}

Status assemble_conditional(AssemblerState& state, std::uint16_t code) {
    switch (code) {
    case COND_IF: return if_directive(state);
    case COND_ELSE: return else_directive(state);
    default: return endif_directive(state);
    }
}

}  // namespace kestrive
