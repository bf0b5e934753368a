#include "symbols/expression.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/diagnostics.h"
#include "symbols/constants.h"
#include "symbols/symbols.h"

namespace kestrive {

namespace {

// Longest operand the tokenizer delivers, plus the "0" put before a leading
// sign.
constexpr std::size_t EXPRESSION_CAPACITY = 256;

// The classes of bytes in atoms: those of names (NAME_START, NAME_BYTE) and
// ENDS_RUN for the bytes that end the plain run of an atom: the operators,
// parentheses and the suffix dot (they end the atom outside quotes), the
// quotes (they open a quotation), "&" (past the first byte it is the
// operator) and the zero byte (it ends the text early).
constexpr std::uint8_t ENDS_RUN = 4;
static_assert((ENDS_RUN & (NAME_START | NAME_BYTE)) == 0);
constexpr std::array<std::uint8_t, 256> ATOM_CLASS = [] {
    std::array<std::uint8_t, 256> table = NAME_CLASS;
    for (char c : std::string_view("+-*/|^%().<>=\"'&\0", 17)) table[static_cast<unsigned char>(c)] |= ENDS_RUN;
    return table;
}();

// The binary operators and the marks kept beside them on the stack of
// pending operations. BOTTOM lies under everything, OPEN and OPEN_NOT stand
// for a "(" (OPEN_NOT with a "!" before it); NONE is what follows an operand
// when no operator does.
enum Op : std::uint8_t {
    BOTTOM, OPEN, OPEN_NOT, NONE,
    EQ, NE, LT, LE, GT, GE,  // comparison: 1 or 0
    AND, XOR, OR,            // bitwise
    SHL, SHR,                // logical shifts, count modulo 32
    ADD, SUB,                // modulo 65536
    MUL, DIV, MOD,           // unsigned
};

// How tightly each operator binds. A pending operation is carried out when
// the operator that follows binds no tighter, so one level is grouped left
// to right; NONE carries out all of them down to the innermost mark.
constexpr std::array<std::uint8_t, 20> LEVEL = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 5};

// A left operand waiting for the right one of its operator, or a mark;
// level is LEVEL[op].
struct Pending {
    std::uint16_t value;
    Op op;
    std::uint8_t level;
};

// Where an atom ends, and NAME_BYTE in name_bytes when every byte of it is
// one (never for an atom with a quote).
struct AtomSpan {
    std::size_t end;
    unsigned name_bytes;
};

// Finds the end of the atom that begins at start. It runs to an operator, a
// parenthesis, a dot, a zero byte or a "&" past its first byte; a quote in
// it opens a quotation that holds any byte up to the closing quote, where
// the atom ends. The bytes of the run are checked as name bytes on the way.
AtomSpan scan_atom(std::string_view text, std::size_t start) {
    const std::size_t size = text.size();
    std::size_t at = start;
    if (at < size && text[at] == '&') ++at;
    unsigned all = NAME_BYTE;
    while (at < size) {
        const unsigned byte_class = ATOM_CLASS[static_cast<unsigned char>(text[at])];
        if (byte_class & ENDS_RUN) break;
        all &= byte_class;
        ++at;
    }
    if (at < size && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        while (at < size && text[at] != quote && text[at] != '\0') ++at;
        if (at < size && text[at] == quote) ++at;  // the closing quote
        return {at, 0};
    }
    return {at, all};
}

// The value of the atom that span found, a constant or a symbol name: 0, or
// 9 when it is empty or neither, or the code of parse_constant. A name with
// no value yet gives 0 and missing set.
Status atom_value(const AtomSpan& span, std::string_view atom, const SymbolTable& symbols, std::uint16_t& value,
                  bool& missing) {
    if (atom.empty()) return ERR_ILLEGAL_OPERAND;
    // A byte that may begin a name begins no constant; any other byte
    // begins no name. An atom is at most 256 bytes long.
    if (!(NAME_CLASS[static_cast<unsigned char>(atom.front())] & NAME_START)) return parse_constant(atom, value);
    if (!(span.name_bytes & NAME_BYTE) || atom.size() > MAX_NAME_CHARS) return ERR_ILLEGAL_OPERAND;
    const std::optional<std::uint16_t> found = symbols.find(atom);
    missing = !found;
    value = found.value_or(0);
    return OK;
}

// One evaluation: the text and the first name not found.
class Evaluator {
public:
    Evaluator(std::string_view text, Pass pass, const SymbolTable& symbols, ExprDiagnosis* diagnosis)
        : written_(text), pass_(pass), symbols_(symbols), diagnosis_(diagnosis) {
        // Only a text with a leading sign is copied, to put the "0" before it.
        if (text.front() != '-' && text.front() != '+') {
            text_ = text;
            return;
        }
        storage_[0] = '0';
        std::copy_n(text.data(), text.size(), storage_.data() + 1);
        text_ = std::string_view(storage_.data(), text.size() + 1);
    }

    // Evaluates the text.
    Status evaluate(ExprResult& result) {
        std::uint16_t value = 0;
        Status status = parse(value);
        // The first name not found, whether or not the evaluation failed.
        if (diagnosis_ != nullptr && !undefined_.empty()) diagnosis_->undefined_name.assign(undefined_);
        if (status != OK) return status;
        if (pass_ != Pass::FIRST && !undefined_.empty())
            return fail(ERR_UNDEFINED_LABEL, quoted(undefined_) + " is not defined");
        result.value = value;
        result.type = undefined_.empty() ? EXPR_DEFINED : EXPR_UNDEFINED;
        return OK;
    }

private:
    // Records why the evaluation fails, when the caller asked for it.
    Status fail(Status code, std::string detail) {
        if (diagnosis_ != nullptr) diagnosis_->detail = std::move(detail);
        return code;
    }
    // The operand as it was written, without the "0" put before a sign.
    std::string whole() const { return quoted(written_); }

    // Reads the whole text, left to right, in one loop. An operand is one
    // "!", then a parenthesis or an atom, then one suffix .N .H .L; the
    // suffix applies before the "!". Operators wait on the stack until the
    // one after their right operand binds no tighter. The text ends where no
    // operator follows an operand outside all parentheses; anything after
    // that is not read.
    Status parse(std::uint16_t& value) {
        const char* const text = text_.data();
        const std::size_t size = text_.size();
        std::size_t at = 0;
        // The byte ahead of the cursor, '\0' past the end.
        const auto peek = [&](std::size_t ahead = 0) { return at + ahead < size ? text[at + ahead] : '\0'; };
        // Every entry above BOTTOM takes at least one byte of the text.
        std::array<Pending, EXPRESSION_CAPACITY + 2> stack;
        std::size_t top = 0;
        stack[0] = {0, BOTTOM, 0};
        Status status = OK;
        for (;;) {
            bool negate = false;
            if (peek() == '!') {
                negate = true;
                ++at;
            }
            if (peek() == '(') {
                stack[++top] = {0, negate ? OPEN_NOT : OPEN, 0};
                ++at;
                continue;
            }
            // An atom: a constant, or a symbol (0 while it has no value).
            const AtomSpan span = scan_atom(text_, at);
            const std::string_view atom(text + at, span.end - at);
            bool missing = false;
            status = atom_value(span, atom, symbols_, value, missing);
            if (status != OK) return atom_failure(status, atom);
            if (missing && undefined_.empty()) undefined_ = atom;
            at = span.end;
            // Here an operand is complete: the value of an atom or of a
            // closed parenthesis.
            for (;;) {
                char c = peek();
                if (c == '.') {
                    const char suffix = peek(1);
                    if (suffix == 'N' || suffix == 'n') value = static_cast<std::uint16_t>(~value);
                    else if (suffix == 'H' || suffix == 'h') value = static_cast<std::uint16_t>(value >> 8);
                    else if (suffix == 'L' || suffix == 'l') value = static_cast<std::uint16_t>(value & 0xFF);
                    else return fail(ERR_ILLEGAL_OPERAND, "no suffix .N, .H or .L after the value in " + whole());
                    at += 2;
                    c = peek();
                }
                if (negate) value = value == 0 ? 1 : 0;
                std::size_t width = 1;
                const Op op = next_operator(c, peek(1), width);
                const std::uint8_t level = LEVEL[op];
                while (stack[top].level >= level) {
                    status = apply(stack[top].value, stack[top].op, value);
                    if (status != OK) return status;
                    --top;
                }
                if (op != NONE) {
                    stack[++top] = {value, op, level};
                    at += width;
                    break;
                }
                if (c == '(') return fail(ERR_COULD_NOT_CALCULATE, "'(' right after a value in " + whole());
                if (stack[top].op == BOTTOM) return OK;
                if (c != ')') return fail(ERR_ILLEGAL_QUOTE_OR_PAREN, "'(' without its ')' in " + whole());
                ++at;
                negate = stack[top--].op == OPEN_NOT;
            }
        }
    }

    // The operator that begins with the bytes c and d, and its width in
    // bytes, or NONE. A "<<" or ">>" is a shift wherever it stands.
    static Op next_operator(char c, char d, std::size_t& width) {
        switch (c) {
        case '+': return ADD;
        case '-': return SUB;
        case '*': return MUL;
        case '/': return DIV;
        case '%': return MOD;
        case '&': return AND;
        case '^': return XOR;
        case '|': return OR;
        case '=':
            if (d == '>') return width = 2, GE;
            if (d == '<') return width = 2, LE;
            return EQ;
        case '<':
            if (d == '<') return width = 2, SHL;
            if (d == '=') return width = 2, LE;
            if (d == '>') return width = 2, NE;
            return LT;
        case '>':
            if (d == '>') return width = 2, SHR;
            if (d == '=') return width = 2, GE;
            if (d == '<') return width = 2, NE;
            return GT;
        default: return NONE;
        }
    }

    // left op right into right; a zero divisor cannot be calculated.
    Status apply(std::uint16_t left, Op op, std::uint16_t& right) {
        std::uint32_t wide = left;
        switch (op) {
        case EQ: right = left == right; break;
        case NE: right = left != right; break;
        case LT: right = left < right; break;
        case LE: right = left <= right; break;
        case GT: right = left > right; break;
        case GE: right = left >= right; break;
        case AND: right = left & right; break;
        case XOR: right = left ^ right; break;
        case OR: right = left | right; break;
        case SHL: right = static_cast<std::uint16_t>(wide << (right % 32u)); break;
        case SHR: right = static_cast<std::uint16_t>(wide >> (right % 32u)); break;
        case ADD: right = static_cast<std::uint16_t>(left + right); break;
        case SUB: right = static_cast<std::uint16_t>(left - right); break;
        case MUL: right = static_cast<std::uint16_t>(wide * right); break;
        case DIV:
        case MOD:
            if (right == 0) return fail(ERR_COULD_NOT_CALCULATE, "division by zero in " + whole());
            right = static_cast<std::uint16_t>(op == DIV ? left / right : left % right);
            break;
        default: break;
        }
        return OK;
    }

    // Why an atom has no value.
    Status atom_failure(Status code, std::string_view atom) {
        if (atom.empty()) return fail(code, "a value is missing in " + whole());
        if (code == ERR_OPERAND_RANGE_OVER) return fail(code, quoted(atom) + " is above 65535");
        if (code == ERR_OPERAND_TOO_LONG) return fail(code, quoted(atom) + " is longer than 256 characters");
        return fail(code, quoted(atom) + " is neither a constant nor a symbol name");
    }

    // The operand with the "0" before a leading sign; the caller keeps the
    // text within EXPRESSION_CAPACITY.
    std::array<char, EXPRESSION_CAPACITY + 1> storage_;
    std::string_view text_;
    std::string_view written_;
    // The first name not found; empty while all were.
    std::string_view undefined_;
    Pass pass_;
    const SymbolTable& symbols_;
    ExprDiagnosis* diagnosis_;
};

}  // namespace

Status evaluate_expression(std::string_view text, Pass pass, const SymbolTable& symbols,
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

Status evaluate_operand(const SymbolTable& symbols, Pass pass, Diagnostics& diagnostics, std::string_view text,
                        ExprResult& result, std::string* undefined) {
    // Empty texts until the evaluation has something to tell.
    ExprDiagnosis diagnosis;
    Status status = evaluate_expression(text, pass, symbols, result, &diagnosis);
    if (status != OK) return diagnostics.raise(status, std::move(diagnosis.detail));
    if (undefined != nullptr) *undefined = std::move(diagnosis.undefined_name);
    return OK;
}

}  // namespace kestrive
