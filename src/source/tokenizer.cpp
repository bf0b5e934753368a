#include "source/tokenizer.h"

#include <algorithm>
#include <cstdint>

namespace kestrive {

namespace {

// Why tokenizing failed with the code: the quote or parenthesis left open,
// or the length of the field being filled.
std::string failure_words(Status code, bool double_quote, bool single_quote, bool open_parenthesis,
                          std::size_t count) {
    switch (code) {
    case ERR_ILLEGAL_QUOTE_OR_PAREN:
        if (double_quote) return "the quote \" is not closed";
        if (single_quote) return "the quote ' is not closed";
        return open_parenthesis ? "a '(' is not closed" : "a ')' has no '('";
    case ERR_OPERAND_TOO_LONG:
        return count > MAX_FIELD_CHARS
                   ? "a field has more than " + std::to_string(MAX_FIELD_CHARS) + " characters"
                   : "the fields of the line exceed " + std::to_string(FIELD_TEXT_SIZE - 1) + " characters";
    case ERR_LABEL_TOO_LONG:
        return "the label has " + std::to_string(count) + " characters, at most " + std::to_string(MAX_LABEL_CHARS);
    case ERR_LABEL_TYPE_MISMATCH: return "a second ':' before the mnemonic";
    case ERR_ILLEGAL_OPERAND: return "a ':' after the mnemonic";
    default: return {};
    }
}

// A letter or digit of the C locale, the only one the program runs in.
constexpr bool is_letter_or_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A blank run inside an operand field, from run_start to before next, that
// stands between two letters or digits (field, of count characters, ends
// in one and line[next] is one), for the first such run of the line: kept
// with the letters and digits around it, as written, and with the runs
// that join further letters and digits straight on ("1 2 3" read as
// "123").
void note_joined_blank(LineFields& out, const char* field, std::size_t count, std::string_view line,
                       std::size_t run_start, std::size_t next) {
    std::size_t left = count;
    while (left > 0 && is_letter_or_digit(field[left - 1])) --left;
    std::size_t right = next;
    for (;;) {
        while (right < line.size() && is_letter_or_digit(line[right])) ++right;
        std::size_t after = right;
        while (after < line.size() && (line[after] == ' ' || line[after] == '\t')) ++after;
        if (after == right || after >= line.size() || !is_letter_or_digit(line[after])) break;
        right = after;
    }
    out.joined_blank.assign(field + left, count - left);
    out.joined_blank.append(line.substr(run_start, right - run_start));
}

// One pass over the characters of a line with the state the tokenizer
// needs: the field being filled, the open quote, the parenthesis depth and
// whether a label was seen. The line is read up to its end or its first
// zero byte, whichever comes first, and every store tests the limits of a
// field (MAX_FIELD_CHARS characters) and of field_text, whose last byte
// stays a terminator whatever the input.
class Tokenizer {
public:
    Tokenizer(std::string_view line, LineFields& out) : line_(line), out_(out) { out_.fields[0] = 0; }

    Status run() {
        for (;;) {
            // The end of the line reads as a zero byte.
            const char c = at_ < line_.size() ? line_[at_] : '\0';
            if (quote_ != 0) {
                // Between quotes only the end of the line, the closing quote
                // and the U of a possible EQU have rules of their own.
                if (c == '\0' || c == '\n') return ERR_ILLEGAL_QUOTE_OR_PAREN;
                if (c == 'U' || c == 'u') {
                    if (!store_u()) return ERR_OPERAND_TOO_LONG;
                    continue;
                }
                ++at_;
                if (c == quote_) quote_ = 0;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                continue;
            }
            switch (c) {
            case '\0':
            case '\n':
                if (depth_ != 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                if (count() == 0) mark_absent();
                return OK;
            case ' ':
            case '\t':
                // The first blank after the mnemonic ends it; blanks in an
                // operand field are dropped.
                if (index_ == 0 && count() != 0) new_field();
                skip_blank_run();
                break;
            case '"':
            case '\'':
                ++at_;
                if (index_ == 0 && count() != 0) new_field();
                quote_ = c;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case '#':
            case ';':
                comment();
                return OK;
            case '(':
                ++depth_;
                [[fallthrough]];
            case '$':
            case '&':
            case '+':
            case '-':
                // These end the mnemonic; in an operand field "$&+-" are
                // stored like any other character.
                ++at_;
                if (index_ == 0 && count() != 0) new_field();
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case ',':
                ++at_;
                // A 129th field would begin: the rest of the line is ignored.
                if (count() != 0 && !new_field()) return depth_ != 0 ? ERR_ILLEGAL_QUOTE_OR_PAREN : OK;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case ')':
                ++at_;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                if (depth_ == 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                --depth_;
                break;
            case ':':
                ++at_;
                if (depth_ != 0) {
                    if (!store(c)) return ERR_OPERAND_TOO_LONG;
                } else if (const Status status = label_colon(); status != OK) {
                    return status;
                }
                break;
            case 'U':
            case 'u':
                if (!store_u()) return ERR_OPERAND_TOO_LONG;
                break;
            default:
                ++at_;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            }
        }
    }

    // Records the extent of what run() stored: the entries before the
    // current one were closed with their lengths, the current one holds
    // count() characters unless it was found empty.
    void finish() {
        std::size_t used = index_;
        if (index_ < MAX_FIELDS && !absent_) {
            out_.set_length(index_, count());
            ++used;
        }
        out_.set_field_count(used);
    }

    // Why run() failed with the code, told from where it stopped.
    std::string problem(Status code) const {
        return failure_words(code, quote_ == '"', quote_ == '\'', depth_ != 0, count());
    }

private:
    // The characters in the entry being filled.
    std::size_t count() const { return w_ - field_; }

    // Characters that can be written from offset `at` on: the last byte of
    // field_text stays a terminator whatever the input.
    static std::size_t text_room(std::size_t at) { return at + 1 < FIELD_TEXT_SIZE ? FIELD_TEXT_SIZE - at - 1 : 0; }

    // Stores one character; false when field_text is full (nothing is
    // stored then) or the field has grown past its limit.
    bool store(char c) {
        if (text_room(w_) == 0) return false;
        out_.field_text[w_++] = c;
        return count() <= MAX_FIELD_CHARS;
    }

    // Stores a U or u, then tests for an EQU.
    bool store_u() {
        const char c = line_[at_++];
        if (!store(c)) return false;
        if (index_ == 1 && count() == 3) equ_test();
        return true;
    }

    // The run of blanks and tabs at the cursor. The first inside the first
    // operand field is noted where it stands; in an operand field, when it
    // stands between two letters or digits, the first such run of the line
    // is noted for the warning about joined blanks.
    void skip_blank_run() {
        const std::size_t run_start = at_;
        std::size_t next = run_start + 1;
        while (next < line_.size() && (line_[next] == ' ' || line_[next] == '\t')) ++next;
        at_ = next;
        if (index_ == 1 && count() != 0 && out_.first_operand_blank == LineFields::NO_TEXT)
            out_.first_operand_blank = static_cast<std::int16_t>(count());
        if (index_ != 0 && count() != 0 && out_.joined_blank.empty() && next < line_.size() &&
            is_letter_or_digit(line_[next]) && is_letter_or_digit(out_.field_text[w_ - 1])) {
            note_joined_blank(out_, out_.field_text.data() + field_, count(), line_, run_start, next);
        }
    }

    // The current entry is found empty where the line ends.
    void mark_absent() {
        out_.fields[index_] = LineFields::NO_TEXT;
        absent_ = true;
    }

    // Moves on to a new entry after the terminator of the current one.
    void open_entry() {
        field_ = w_ + 1;
        w_ = field_;
    }

    // Starts the next field after the current one. False when that would be
    // the 129th field: the character that would have opened it is not
    // stored.
    bool new_field() {
        out_.set_length(index_, count());
        if (index_ == 0) first_length_ = count();
        ++index_;
        open_entry();
        if (index_ >= MAX_FIELDS) return false;
        out_.fields[index_] = static_cast<std::int16_t>(field_);
        return true;
    }

    // The rest of the line from the comment character on, up to its end or
    // its first zero byte, as much as field_text holds before its last
    // terminator.
    void comment() {
        const std::size_t at = w_ + 1;
        if (count() == 0) mark_absent();
        out_.comment = static_cast<std::int16_t>(at);
        std::string_view rest = line_.substr(at_);
        rest = rest.substr(0, std::min(rest.find('\0'), rest.size()));
        const std::size_t n = std::min(rest.size(), text_room(at));
        std::copy_n(rest.data(), n, out_.field_text.data() + std::min(at, FIELD_TEXT_SIZE));
        out_.set_comment_length(n);
    }

    Status label_colon() {
        if (index_ != 0) return ERR_ILLEGAL_OPERAND;
        if (label_seen_) return ERR_LABEL_TYPE_MISMATCH;
        if (count() > MAX_LABEL_CHARS) return ERR_LABEL_TOO_LONG;
        out_.label = static_cast<std::int16_t>(field_);
        out_.set_label_length(count());
        open_entry();
        out_.fields[0] = static_cast<std::int16_t>(field_);
        label_seen_ = true;
        return OK;
    }

    // A name followed by EQU or equ is a label without a colon: called
    // when the first operand field has just reached three characters.
    void equ_test() {
        const std::string_view text(out_.field_text.data() + field_, 3);
        if (text != "EQU" && text != "equ") return;
        out_.label = out_.fields[0];
        out_.set_label_length(first_length_);
        out_.fields[0] = out_.fields[1];
        out_.set_length(0, 3);
        first_length_ = 3;
        open_entry();
        out_.fields[1] = static_cast<std::int16_t>(field_);
    }

    const std::string_view line_;
    // The next character of the line to read.
    std::size_t at_ = 0;
    LineFields& out_;
    // Where the entry being filled starts in field_text, and where its next
    // character goes.
    std::size_t field_ = 0;
    std::size_t w_ = 0;
    // The entry being filled: 0 the mnemonic.
    std::size_t index_ = 0;
    // The length of the first field's text once it is closed.
    std::size_t first_length_ = 0;
    // The quote that opened the quotation being read, 0 outside quotes:
    // only the same quote closes it.
    char quote_ = 0;
    int depth_ = 0;
    bool label_seen_ = false;
    // The current entry was found empty where the line ends.
    bool absent_ = false;
};

}  // namespace

Status tokenize_line(std::string_view line, LineFields& fields, std::string* problem) {
    Tokenizer tokenizer(line, fields);
    const Status status = tokenizer.run();
    tokenizer.finish();
    fields.fold_mnemonic();
    if (status != OK && problem != nullptr) *problem = tokenizer.problem(status);
    return status;
}

std::string upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return upper;
}

std::string copy_upper(std::string_view text) {
    if (text.empty() || text.size() > 256) return {};
    return upper_ascii(text);
}

}  // namespace kestrive
