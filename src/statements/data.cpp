#include "data.h"

#include "../symbols/expression.h"

namespace kestrive {

namespace {

bool is_string_item(std::string_view item) {
    return !item.empty() && (item.front() == '"' || item.front() == '\'') && item.back() == item.front();
}

// Appends bytes to the line, never past its byte buffer.
class ByteSink {
public:
    explicit ByteSink(LineOutput& out) : out_(out) {}
    void put(std::uint8_t b) {
        if (count_ < out_.bytes.size()) out_.bytes[count_++] = b;
    }
    void put_word(std::uint16_t w) {
        put(static_cast<std::uint8_t>(w >> 8));
        put(static_cast<std::uint8_t>(w & 0xFF));
    }
    void commit() { out_.length = static_cast<std::uint16_t>(count_); }

private:
    LineOutput& out_;
    std::size_t count_ = 0;
};

// A byte item of DB or the first item of a DL pair. A string item gives its
// characters; DL takes exactly one character.
Status byte_item(const AssemblerState& state, std::string_view item, bool single_char, ByteSink& sink) {
    if (is_string_item(item)) {
        if (single_char ? item.size() != 3 : item.size() < 3) return ERR_ILLEGAL_OPERAND;
        for (char c : item.substr(1, item.size() - 2)) sink.put(static_cast<std::uint8_t>(c));
        return OK;
    }
    ExprResult result;
    Status status = evaluate_expression(item, state.pass, state.symbols, result);
    if (status != OK) return status;
    if (result.value >= 256) return ERR_OPERAND_RANGE_OVER;
    sink.put(static_cast<std::uint8_t>(result.value));
    return OK;
}

Status word_item(const AssemblerState& state, std::string_view item, ByteSink& sink) {
    ExprResult result;
    Status status = evaluate_expression(item, state.pass, state.symbols, result);
    if (status != OK) return status;
    sink.put_word(result.value);
    return OK;
}

// The item text of operand field i: the whole first field, the text after
// the separating comma of every later one.
Status item_of(const LineFields& f, std::size_t i, std::string_view& item) {
    std::string_view field = f.field(i);
    if (i == 1) {
        item = field;
        return OK;
    }
    if (field.empty() || field.front() != ',') return ERR_ILLEGAL_COMMA;
    item = field.substr(1);
    return OK;
}

}  // namespace

Status assemble_data(AssemblerState& state, PseudoOp code) {
    const LineFields& f = state.line_fields;
    LineOutput& o = state.line_output;
    if (!state.org_seen) return ERR_ORG_NOT_ENTRY;
    if (!f.has_field(1)) return ERR_ILLEGAL_OPERAND;

    ByteSink sink(o);
    const std::size_t fields = f.field_count();
    for (std::size_t i = 1; i < fields; ++i) {
        std::string_view item;
        Status status = item_of(f, i, item);
        if (status != OK) return status;
        if (code == PSEUDO_DB) {
            status = byte_item(state, item, false, sink);
        } else if (code == PSEUDO_DW) {
            status = word_item(state, item, sink);
        } else {
            status = byte_item(state, item, true, sink);
            if (status != OK) return status;
            sink.commit();
            if (++i >= fields) return ERR_ILLEGAL_OPERAND;
            status = item_of(f, i, item);
            if (status == OK) status = word_item(state, item, sink);
        }
        if (status != OK) return status;
        sink.commit();
    }
    if (!fits_in_address_space(state.location_counter, o.length)) return ERR_ASSEMBLE_ADDRESS_OVERFLOW;
    state.location_counter = static_cast<std::uint16_t>(state.location_counter + o.length);
    return OK;
}

}  // namespace kestrive
