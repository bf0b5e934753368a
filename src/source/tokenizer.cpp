#include "tokenizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrive {

namespace {

// What a character does where it is read. Plain characters are simply
// stored; every other class has a rule of its own.
enum CharClass : std::uint8_t {
    PLAIN,
    // A zero byte or a line feed: the text of the line ends.
    END,
    // A blank or a tab outside quotes: dropped; the first of a run may end
    // the mnemonic.
    BLANK,
    // A quote outside quotes opens a quotation.
    OPEN_QUOTE,
    // A quote inside quotes closes the quotation when it is the one that
    // opened it.
    QUOTE,
    // "#" or ";" outside quotes: the comment begins.
    COMMENT,
    // "(" outside quotes: ends the mnemonic and opens a parenthesis.
    OPEN,
    // "$", "&", "+" and "-" end the mnemonic; in an operand field they are
    // plain.
    ENDER,
    COMMA,
    CLOSE,
    COLON,
    // "U" and "u" are stored, then the EQU test follows.
    LETTER_U,
};

// The class of every byte in the three places a character can stand: in
// the mnemonic field, in an operand field, between quotes.
struct ClassTables {
    std::array<CharClass, 256> mnemonic{};
    std::array<CharClass, 256> operand{};
    std::array<CharClass, 256> quoted{};
};

constexpr ClassTables make_class_tables() {
    ClassTables t;
    for (auto* table : {&t.mnemonic, &t.operand, &t.quoted}) {
        (*table)['\0'] = END;
        (*table)['\n'] = END;
        (*table)['U'] = LETTER_U;
        (*table)['u'] = LETTER_U;
    }
    t.quoted['"'] = QUOTE;
    t.quoted['\''] = QUOTE;
    for (auto* table : {&t.mnemonic, &t.operand}) {
        (*table)[' '] = BLANK;
        (*table)['\t'] = BLANK;
        (*table)['"'] = OPEN_QUOTE;
        (*table)['\''] = OPEN_QUOTE;
        (*table)['#'] = COMMENT;
        (*table)[';'] = COMMENT;
        (*table)['('] = OPEN;
        (*table)[','] = COMMA;
        (*table)[')'] = CLOSE;
        (*table)[':'] = COLON;
    }
    for (unsigned char c : std::string_view("$&+-")) t.mnemonic[c] = ENDER;
    return t;
}

constexpr ClassTables CLASSES = make_class_tables();

// The position of the first byte at or after i that is neither a blank nor
// a tab, or the end of the line. Runs of blanks between the columns of a
// line are tested sixteen bytes at a time where the processor compares them
// at once, then eight at a time. Kept inline: a call per blank run costs
// more than the test itself.
[[gnu::always_inline]] inline std::size_t skip_blanks(std::string_view line, std::size_t i) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    while (i + 16 <= line.size()) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(w, blank), _mm_cmpeq_epi8(w, tab));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(either)) & 0xFFFFu;
        if (other != 0) return i + static_cast<std::size_t>(std::countr_zero(other));
        i += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
        constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
        // High bit of each byte of x set where that byte is not zero.
        constexpr auto nonzero = [](std::uint64_t x) { return (((x & LOW7) + LOW7) | x) & HIGH; };
        while (i + 8 <= line.size()) {
            std::uint64_t w;
            std::memcpy(&w, line.data() + i, sizeof w);
            const std::uint64_t other = nonzero(w ^ 0x2020202020202020ULL) & nonzero(w ^ 0x0909090909090909ULL);
            if (other != 0) return i + static_cast<std::size_t>(std::countr_zero(other) / 8);
            i += 8;
        }
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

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
// whether a label was seen. The state lives in this object, which never
// leaves the function that tokenizes, so that it stays in registers.
//
// GUARDED tests the limits of a field (MAX_FIELD_CHARS) and of field_text
// at every store. A line of at most MAX_FIELD_CHARS characters reaches
// neither: a field holds only characters of the line, and each character
// moves the end of the stored text on by at most one byte, except that a
// comma that starts a field adds a terminator (127 times at most), as do
// the first field's end by "$&+-(" or a quote, an EQU found (three
// characters each, before the first comma) and the comment: at most
// 255 + 127 + 43 + 2 bytes, well inside the 511 of field_text.
template <bool GUARDED>
class Tokenizer {
public:
    Tokenizer(std::string_view line, LineFields& out) : line_(line), out_(out), text_(out.field_text.data()) {
        out_.fields[0] = 0;
    }

    Status run() {
        for (;;) {
            copy_plain_run();
            // The character after the run: one that is not plain, the end
            // of the line, or the one that reaches the field's limit.
            const char c = i_ < line_.size() ? line_[i_] : '\0';
            ++i_;
            switch ((*classes_)[static_cast<unsigned char>(c)]) {
            case PLAIN:
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case END:
                if (quote_ != 0 || depth_ != 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                if (count_ == 0) mark_absent();
                return OK;
            case BLANK: {
                // The first blank after the mnemonic ends it; blanks in an
                // operand field are dropped.
                if (index_ == 0 && count_ != 0) new_field();
                const std::size_t run_start = i_ - 1;
                i_ = skip_blanks(line_, i_);
                if (index_ != 0 && count_ != 0 && out_.joined_blank.empty() && i_ < line_.size() &&
                    is_letter_or_digit(line_[i_]) && is_letter_or_digit(text_[place_ + count_ - 1])) {
                    note_joined_blank(out_, text_ + place_, count_, line_, run_start, i_);
                }
                break;
            }
            case OPEN_QUOTE:
                if (index_ == 0 && count_ != 0) new_field();
                quote_ = c;
                classes_ = &CLASSES.quoted;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case QUOTE:
                if (c == quote_) {
                    quote_ = 0;
                    classes_ = index_ != 0 ? &CLASSES.operand : &CLASSES.mnemonic;
                }
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case COMMENT:
                comment();
                return OK;
            case OPEN:
                ++depth_;
                [[fallthrough]];
            case ENDER:
                if (index_ == 0 && count_ != 0) new_field();
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case COMMA:
                // A 129th field would begin: the rest of the line is ignored.
                if (count_ != 0 && !new_field()) return depth_ != 0 ? ERR_ILLEGAL_QUOTE_OR_PAREN : OK;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case CLOSE:
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                if (depth_ == 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                --depth_;
                break;
            case COLON:
                if (depth_ != 0) {
                    if (!store(c)) return ERR_OPERAND_TOO_LONG;
                } else if (const Status status = label_colon(); status != OK) {
                    return status;
                }
                break;
            case LETTER_U:
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                if (index_ == 1 && count_ == 3) equ_test();
                break;
            }
        }
    }

    // Records the extent of what run() stored: the entries before the
    // current one were closed with their lengths, the current one holds
    // count_ characters unless it was found empty.
    void finish() {
        std::size_t used = index_;
        if (index_ < MAX_FIELDS && !absent_) {
            out_.set_length(index_, count_);
            ++used;
        }
        out_.set_extent(used, std::min(index_ + 1, MAX_FIELDS), std::max(place_ + count_, comment_end_));
    }

    // Why run() failed with the code, told from where it stopped. The
    // words are put together outside, from copies of the state, so that
    // the tokenizer's own address is not handed to a function that is not
    // inlined.
    std::string problem(Status code) const {
        return failure_words(code, quote_ == '"', quote_ == '\'', depth_ != 0, count_);
    }

private:
    // Stores the run of plain characters that starts at i_, as far as the
    // field's limit allows. count_ is at most MAX_FIELD_CHARS here: a store
    // that passes it ends the line.
    void copy_plain_run() {
        const std::size_t at = place_ + count_;
        std::size_t limit = line_.size() - i_;
        if constexpr (GUARDED) limit = std::min({MAX_FIELD_CHARS - count_, text_room(at), limit});
        const char* from = line_.data() + i_;
        char* to = text_ + at;
        const auto& classes = *classes_;
        std::size_t n = 0;
        while (n < limit && classes[static_cast<unsigned char>(from[n])] == PLAIN) {
            to[n] = from[n];
            ++n;
        }
        i_ += n;
        count_ += n;
    }

    // Characters that can be written from offset `at` on: the last byte of
    // field_text stays a terminator whatever the input.
    static std::size_t text_room(std::size_t at) { return at + 1 < FIELD_TEXT_SIZE ? FIELD_TEXT_SIZE - at - 1 : 0; }

    // Stores one character; false when the field or field_text is full.
    bool store(char c) {
        const std::size_t at = place_ + count_;
        if (GUARDED && text_room(at) == 0) return false;
        text_[at] = c;
        ++count_;
        return !GUARDED || count_ <= MAX_FIELD_CHARS;
    }

    // The current entry is found empty where the line ends.
    void mark_absent() {
        out_.fields[index_] = LineFields::NO_TEXT;
        absent_ = true;
    }

    // Starts the next field after the current one. False when that would be
    // the 129th field: the character that would have opened it is not
    // stored.
    bool new_field() {
        out_.set_length(index_, count_);
        if (index_ == 0) first_length_ = count_;
        ++index_;
        classes_ = &CLASSES.operand;
        place_ += count_ + 1;
        count_ = 0;
        if (index_ >= MAX_FIELDS) return false;
        out_.fields[index_] = static_cast<std::int16_t>(place_);
        return true;
    }

    // The rest of the line from the comment character on, up to its end (a
    // zero byte ends the text), as much as field_text holds before its last
    // terminator.
    void comment() {
        const std::size_t at = place_ + count_ + 1;
        if (count_ == 0) mark_absent();
        out_.comment = static_cast<std::int16_t>(at);
        std::string_view rest = line_.substr(i_ - 1);
        rest = rest.substr(0, std::min(rest.find('\0'), rest.size()));
        const std::size_t n = GUARDED ? std::min(rest.size(), text_room(at)) : rest.size();
        std::copy_n(rest.data(), n, text_ + at);
        out_.set_comment_length(n);
        comment_end_ = at + n;
    }

    Status label_colon() {
        if (index_ != 0) return ERR_ILLEGAL_OPERAND;
        if (label_seen_) return ERR_LABEL_TYPE_MISMATCH;
        if (count_ > MAX_LABEL_CHARS) return ERR_LABEL_TOO_LONG;
        out_.label = static_cast<std::int16_t>(place_);
        out_.set_label_length(count_);
        place_ += count_ + 1;
        count_ = 0;
        out_.fields[0] = static_cast<std::int16_t>(place_);
        label_seen_ = true;
        return OK;
    }

    // A name followed by EQU or equ is a label without a colon: called
    // when the first operand field has just reached three characters.
    void equ_test() {
        const std::string_view text(text_ + place_, 3);
        if (text != "EQU" && text != "equ") return;
        out_.label = out_.fields[0];
        out_.set_label_length(first_length_);
        out_.fields[0] = out_.fields[1];
        out_.set_length(0, 3);
        first_length_ = 3;
        place_ += count_ + 1;
        count_ = 0;
        out_.fields[1] = static_cast<std::int16_t>(place_);
    }

    const std::string_view line_;
    LineFields& out_;
    char* const text_;
    // The next character of the line to read.
    std::size_t i_ = 0;
    // The entry being filled, where its text starts and how many
    // characters it holds.
    std::size_t index_ = 0;
    std::size_t place_ = 0;
    std::size_t count_ = 0;
    // The length of the first field's text once it is closed.
    std::size_t first_length_ = 0;
    // The end of the comment's text, 0 without one.
    std::size_t comment_end_ = 0;
    // The classes of the place being read: mnemonic, operand or quoted.
    const std::array<CharClass, 256>* classes_ = &CLASSES.mnemonic;
    // The quote that opened the quotation being read, 0 outside quotes:
    // only the same quote closes it.
    char quote_ = 0;
    int depth_ = 0;
    bool label_seen_ = false;
    // The current entry was found empty where the line ends.
    bool absent_ = false;
};

template <bool GUARDED>
Status tokenize(std::string_view line, LineFields& fields, std::string* problem) {
    Tokenizer<GUARDED> tokenizer(line, fields);
    const Status status = tokenizer.run();
    tokenizer.finish();
    fields.fold_mnemonic();
    if (status != OK && problem != nullptr) *problem = tokenizer.problem(status);
    return status;
}

}  // namespace

Status tokenize_line(std::string_view line, LineFields& fields, std::string* problem) {
    // Every line the reader delivers is short enough to need no limit test.
    if (line.size() <= MAX_FIELD_CHARS) return tokenize<false>(line, fields, problem);
    return tokenize<true>(line, fields, problem);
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
