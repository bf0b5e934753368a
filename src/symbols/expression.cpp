#include "expression.h"

#include <algorithm>
#include <array>
#include <string>

#include "../include/diagnostics.h"
#include "constants.h"
#include "symbols.h"

namespace kestrive {

namespace {

// Longest operand the tokenizer delivers, plus the "0" put before a leading
// sign.
constexpr std::size_t EXPRESSION_CAPACITY = 256;

constexpr std::string_view ATOM_STOPPERS = "+-*/|^%().<>=";

constexpr std::array<bool, 256> IS_ATOM_STOPPER = [] {
    std::array<bool, 256> table{};
    for (char c : ATOM_STOPPERS) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Bytes after which an operand may be more than one atom: an operator, a
// parenthesis, a suffix dot, a quote (a quoted character may hold any of
// these), a zero byte (it ends the text early) and "&" past the first byte.
// "!" is listed for the first byte, where it negates.
constexpr std::array<bool, 256> MAY_END_ATOM = [] {
    std::array<bool, 256> table = IS_ATOM_STOPPER;
    for (char c : std::string_view("\"'&!\0", 5)) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// True when the text is one atom through to its end, as the levels of the
// full reading would find it: no byte that could end the atom or start
// anything else.
bool is_single_atom(std::string_view text) {
    if (text.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(text.front());
    if (first != '&' && MAY_END_ATOM[first]) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (MAY_END_ATOM[static_cast<unsigned char>(text[i])]) return false;
    }
    return true;
}

// One evaluation: the text, the one cursor that every level reads and
// advances, and the running type.
class Evaluator {
public:
    Evaluator(std::string_view text, std::uint16_t pass, const SymbolTable& symbols, ExprDiagnosis* diagnosis)
        : pass_(pass), symbols_(symbols), diagnosis_(diagnosis) {
        // Only a text with a leading sign is copied, to put the "0" before it.
        if (text.empty() || (text.front() != '-' && text.front() != '+')) {
            text_ = text;
            return;
        }
        storage_[size_++] = '0';
        std::copy_n(text.data(), text.size(), storage_.data() + size_);
        size_ += text.size();
        text_ = std::string_view(storage_.data(), size_);
    }

    Status evaluate(ExprResult& result) {
        std::uint16_t value = 0;
        // One atom, the most common operand, is read without going down
        // the levels: they would find the same atom and nothing after it.
        Status status;
        if (is_single_atom(text_)) {
            cursor_ = text_.size();
            status = atom_value(text_, value);
        } else {
            status = parse_comparison(value);
        }
        if (status != OK) return status;
        if (pass_ != 0 && type_ == EXPR_UNDEFINED)
            return fail(ERR_UNDEFINED_LABEL, quoted(diagnosis_ ? diagnosis_->undefined_name : "") + " is not defined");
        result.value = value;
        result.type = type_;
        return OK;
    }

private:
    // Records why the evaluation fails, when the caller asked for it.
    Status fail(Status code, std::string detail) {
        if (diagnosis_ != nullptr) diagnosis_->detail = std::move(detail);
        return code;
    }
    std::string whole() const { return quoted(text_); }

    char peek(std::size_t ahead = 0) const {
        std::size_t at = cursor_ + ahead;
        return at < text_.size() ? text_[at] : '\0';
    }

    // Level 1: = => =< > >= >< < <= <>, yielding 1 or 0.
    Status parse_comparison(std::uint16_t& value) {
        Status status = parse_bitwise(value);
        if (status != OK) return status;
        for (;;) {
            enum class Rel { EQ, NE, LT, LE, GT, GE } rel;
            char c = peek();
            char d = peek(1);
            std::size_t width = 2;
            if (c == '=') {
                if (d == '>') rel = Rel::GE;
                else if (d == '<') rel = Rel::LE;
                else rel = Rel::EQ, width = 1;
            } else if (c == '>') {
                if (d == '=') rel = Rel::GE;
                else if (d == '<') rel = Rel::NE;
                else rel = Rel::GT, width = 1;
            } else if (c == '<') {
                if (d == '=') rel = Rel::LE;
                else if (d == '>') rel = Rel::NE;
                else rel = Rel::LT, width = 1;
            } else {
                return OK;
            }
            cursor_ += width;
            std::uint16_t right = 0;
            status = parse_bitwise(right);
            if (status != OK) return status;
            bool holds = false;
            switch (rel) {
            case Rel::EQ: holds = value == right; break;
            case Rel::NE: holds = value != right; break;
            case Rel::LT: holds = value < right; break;
            case Rel::LE: holds = value <= right; break;
            case Rel::GT: holds = value > right; break;
            case Rel::GE: holds = value >= right; break;
            }
            value = holds ? 1 : 0;
        }
    }

    // Level 2: & ^ |. A "(" right after a complete operand cannot be read.
    Status parse_bitwise(std::uint16_t& value) {
        Status status = parse_shift(value);
        if (status != OK) return status;
        for (;;) {
            char c = peek();
            if (c == '(') return fail(ERR_COULD_NOT_CALCULATE, "'(' right after a value in " + whole());
            if (c != '&' && c != '^' && c != '|') return OK;
            ++cursor_;
            std::uint16_t right = 0;
            status = parse_shift(right);
            if (status != OK) return status;
            if (c == '&') value &= right;
            else if (c == '^') value ^= right;
            else value |= right;
        }
    }

    // Level 3: << and >>, logical, count modulo 32.
    Status parse_shift(std::uint16_t& value) {
        Status status = parse_additive(value);
        if (status != OK) return status;
        for (;;) {
            char c = peek();
            if (!((c == '<' || c == '>') && peek(1) == c)) return OK;
            cursor_ += 2;
            std::uint16_t right = 0;
            status = parse_additive(right);
            if (status != OK) return status;
            unsigned count = right % 32u;
            std::uint32_t wide = value;
            wide = c == '<' ? (wide << count) : (wide >> count);
            value = static_cast<std::uint16_t>(wide);
        }
    }

    // Level 4: + and -, modulo 65536.
    Status parse_additive(std::uint16_t& value) {
        Status status = parse_multiplicative(value);
        if (status != OK) return status;
        for (;;) {
            char c = peek();
            if (c != '+' && c != '-') return OK;
            ++cursor_;
            std::uint16_t right = 0;
            status = parse_multiplicative(right);
            if (status != OK) return status;
            value = static_cast<std::uint16_t>(c == '+' ? value + right : value - right);
        }
    }

    // Level 5: * / %, unsigned; a zero divisor cannot be calculated.
    Status parse_multiplicative(std::uint16_t& value) {
        Status status = parse_unary(value);
        if (status != OK) return status;
        for (;;) {
            char c = peek();
            if (c != '*' && c != '/' && c != '%') return OK;
            ++cursor_;
            std::uint16_t right = 0;
            status = parse_unary(right);
            if (status != OK) return status;
            if (c == '*') {
                value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) * right);
            } else {
                if (right == 0) return fail(ERR_COULD_NOT_CALCULATE, "division by zero in " + whole());
                value = static_cast<std::uint16_t>(c == '/' ? value / right : value % right);
            }
        }
    }

    // Level 6: one "!", a parenthesis or an atom, one suffix .N .H .L.
    Status parse_unary(std::uint16_t& value) {
        bool negate = false;
        if (peek() == '!') {
            negate = true;
            ++cursor_;
        }
        Status status;
        if (peek() == '(') {
            ++cursor_;
            status = parse_comparison(value);
            if (status != OK) return status;
            if (peek() != ')') return fail(ERR_ILLEGAL_QUOTE_OR_PAREN, "'(' without its ')' in " + whole());
            ++cursor_;
        } else {
            status = scan_atom(value);
            if (status != OK) return status;
        }
        if (peek() == '.') {
            char suffix = peek(1);
            if (suffix == 'N' || suffix == 'n') value = static_cast<std::uint16_t>(~value);
            else if (suffix == 'H' || suffix == 'h') value = static_cast<std::uint16_t>(value >> 8);
            else if (suffix == 'L' || suffix == 'l') value = static_cast<std::uint16_t>(value & 0xFF);
            else return fail(ERR_ILLEGAL_OPERAND, "no suffix .N, .H or .L after the value in " + whole());
            cursor_ += 2;
        }
        if (negate) value = value == 0 ? 1 : 0;
        return OK;
    }

    // Level 7: a constant or a symbol name.
    Status scan_atom(std::uint16_t& value) {
        std::size_t start = cursor_;
        char closing = 0;
        bool inside = false;
        for (;;) {
            if (!inside) {
                // Bytes with no rule of their own are passed over in a run.
                std::size_t at = cursor_;
                while (at < text_.size() && !MAY_END_ATOM[static_cast<unsigned char>(text_[at])]) ++at;
                cursor_ = at;
            }
            char c = peek();
            if (c == '\0') break;
            if (!inside) {
                if (IS_ATOM_STOPPER[static_cast<unsigned char>(c)]) break;
                if (c == '&' && cursor_ > start) break;
            }
            ++cursor_;
            if (inside) {
                if (c == closing) break;  // the quotation is closed: the atom ends here
            } else if (c == '"' || c == '\'') {
                inside = true;
                closing = c;
            }
        }
        return atom_value(std::string_view(text_.data() + start, cursor_ - start), value);
    }

    // The value of an atom: a constant, or a symbol (0 and the type
    // undefined when it has no value yet).
    Status atom_value(std::string_view atom, std::uint16_t& value) {
        std::uint16_t number = 0;
        Status status = parse_constant(atom, number);
        if (status == OK) {
            value = number;
            return OK;
        }
        if (status == ERR_OPERAND_RANGE_OVER) return fail(status, quoted(atom) + " is above 65535");
        if (status != ERR_ILLEGAL_OPERAND) return fail(status, quoted(atom) + " is longer than 256 characters");
        if (atom.empty()) return fail(ERR_ILLEGAL_OPERAND, "a value is missing in " + whole());
        if (validate_name(atom) != OK)
            return fail(ERR_ILLEGAL_OPERAND, quoted(atom) + " is neither a constant nor a symbol name");
        if (lookup_symbol(symbols_, atom, number) == OK) {
            value = number;
        } else {
            value = 0;
            if (type_ != EXPR_UNDEFINED && diagnosis_ != nullptr) diagnosis_->undefined_name = std::string(atom);
            type_ = EXPR_UNDEFINED;
        }
        return OK;
    }

    // The operand with the "0" before a leading sign; the caller keeps the
    // text within EXPRESSION_CAPACITY.
    std::array<char, EXPRESSION_CAPACITY + 1> storage_;
    std::size_t size_ = 0;
    std::string_view text_;
    std::size_t cursor_ = 0;
    Status type_ = EXPR_DEFINED;
    std::uint16_t pass_;
    const SymbolTable& symbols_;
    ExprDiagnosis* diagnosis_;
};

}  // namespace

Status evaluate_expression(std::string_view text, std::uint16_t pass, const SymbolTable& symbols,
                           ExprResult& result, ExprDiagnosis* diagnosis) {
    if (diagnosis != nullptr) {
        // Emptied in place: their memory is kept, no new texts are made.
        diagnosis->detail.clear();
        diagnosis->undefined_name.clear();
    }
    if (text.empty()) {
        if (diagnosis != nullptr) diagnosis->detail = "the operand is missing";
        return ERR_ILLEGAL_OPERAND;
    }
    // No operand of a source line is longer; a longer text cannot be held.
    if (text.size() > EXPRESSION_CAPACITY) {
        if (diagnosis != nullptr) diagnosis->detail = "the operand is longer than 256 characters";
        return ERR_OPERAND_TOO_LONG;
    }
    return Evaluator(text, pass, symbols, diagnosis).evaluate(result);
}

}  // namespace kestrive
