#include "statements/data.h"

#include <algorithm>
#include <string>

#include "statements/statement.h"
#include "symbols/symbols.h"

namespace kestrive {

namespace {

// A lone quote also passes, since its front and back are the same character; byte_item refuses it
// by its length.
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
Status byte_item(StatementContext& ctx, std::string_view item, bool single_char, ByteSink& sink) {
    if (is_string_item(item)) {
        if (single_char ? item.size() != 3 : item.size() < 3)
            return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND,
                                           single_char ? "the byte of a DL pair takes one character in quotes"
                                                       : "the string item holds no character");
        for (char c : item.substr(1, item.size() - 2)) sink.put(static_cast<std::uint8_t>(c));
        return OK;
    }
    ExprResult result;
    Status status = evaluate_operand(ctx, item, result);
    if (status != OK) return status;
    if (result.value >= 256)
        return ctx.diagnostics.raise(ERR_OPERAND_RANGE_OVER,
                                       quoted(item) + " is " + std::to_string(result.value) + ", at most 255");
    sink.put(static_cast<std::uint8_t>(result.value));
    return OK;
}

Status word_item(StatementContext& ctx, std::string_view item, ByteSink& sink) {
    ExprResult result;
    Status status = evaluate_operand(ctx, item, result);
    if (status != OK) return status;
    sink.put_word(result.value);
    return OK;
}

// The item text of operand field i: the whole first field, the text after
// the separating comma of every later one.
Status item_of(StatementContext& ctx, std::size_t i, std::string_view& item) {
    std::string_view field = ctx.fields.field(i);
    if (i == 1) {
        item = field;
        return OK;
    }
    if (field.empty() || field.front() != ',')
        return ctx.diagnostics.raise(ERR_ILLEGAL_COMMA, quoted(field) + " does not follow a ','");
    item = field.substr(1);
    return OK;
}

}  // namespace

Status assemble_data(StatementContext& ctx, PseudoOp code) {
    const LineFields& f = ctx.fields;
    LineOutput& o = ctx.output;
    const std::string_view name = f.mnemonic_upper();
    if (!ctx.pass.org_seen) return ctx.diagnostics.raise(ERR_ORG_NOT_ENTRY, std::string(name) + " before the first ORG");
    if (!f.has_field(1)) return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, std::string(name) + " needs an operand");

    ByteSink sink(o);
    const std::size_t fields = f.field_count();
    for (std::size_t i = 1; i < fields; ++i) {
        std::string_view item;
        Status status = item_of(ctx, i, item);
        if (status != OK) return status;
        if (code == PSEUDO_DB) {
            status = byte_item(ctx, item, false, sink);
        } else if (code == PSEUDO_DW) {
            status = word_item(ctx, item, sink);
        } else {
            status = byte_item(ctx, item, true, sink);
            if (status != OK) return status;
            sink.commit();
            if (++i >= fields)
                return ctx.diagnostics.raise(ERR_ILLEGAL_OPERAND, "DL takes pairs of a byte and a word");
            status = item_of(ctx, i, item);
            if (status == OK) status = word_item(ctx, item, sink);
        }
        if (status != OK) return status;
        sink.commit();
    }
    if (!fits_in_address_space(ctx.pass.location_counter, o.length))
        return ctx.diagnostics.raise(ERR_ASSEMBLE_ADDRESS_OVERFLOW,
                                       past_end_of_memory(ctx.pass.location_counter, o.length));
    ctx.pass.location_counter = static_cast<std::uint16_t>(ctx.pass.location_counter + o.length);
    return OK;
}

}  // namespace kestrive
