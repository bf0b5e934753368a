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

// The class of every byte in one of the three places a character can
// stand (the mnemonic field, an operand field, between quotes), and
// whether it is plain there: the same fact in a table of its own, which
// the loop over plain runs reads.
struct Place {
    std::array<CharClass, 256> classes{};
    std::array<bool, 256> plain{};
};

struct Places {
    Place mnemonic;
    Place operand;
    Place quoted;
};

constexpr Places make_places() {
    Places t;
    for (auto* table : {&t.mnemonic.classes, &t.operand.classes, &t.quoted.classes}) {
        (*table)['\0'] = END;
        (*table)['\n'] = END;
        (*table)['U'] = LETTER_U;
        (*table)['u'] = LETTER_U;
    }
    t.quoted.classes['"'] = QUOTE;
    t.quoted.classes['\''] = QUOTE;
    for (auto* table : {&t.mnemonic.classes, &t.operand.classes}) {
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
    for (unsigned char c : std::string_view("$&+-")) t.mnemonic.classes[c] = ENDER;
    for (Place* place : {&t.mnemonic, &t.operand, &t.quoted}) {
        for (std::size_t c = 0; c < 256; ++c) place->plain[c] = place->classes[c] == PLAIN;
    }
    return t;
}

constexpr Places PLACES = make_places();

// The tokenizer's switch has a case for each class and no other.
constexpr bool only_known_classes(const Places& t) {
    for (const Place* place : {&t.mnemonic, &t.operand, &t.quoted}) {
        for (CharClass c : place->classes) {
            if (c > LETTER_U) return false;
        }
    }
    return true;
}
static_assert(only_known_classes(PLACES));

#if defined(__SSE2__)
// One bit for each of the sixteen bytes at p that is neither a blank nor a
// tab.
[[gnu::always_inline]] inline unsigned non_blanks(const char* p) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(w, _mm_set1_epi8('\t')));
    return ~static_cast<unsigned>(_mm_movemask_epi8(either)) & 0xFFFFu;
}
#endif

// The position of the first byte at or after i that is neither a blank nor
// a tab, or the end of the line, for a line read in place. Runs of blanks
// between the columns of a line are tested sixteen bytes at a time where
// the processor compares them at once, then eight at a time. Kept inline:
// a call per blank run costs more than the test itself.
[[gnu::always_inline]] inline std::size_t skip_blanks(std::string_view line, std::size_t i) {
#if defined(__SSE2__)
    while (i + 16 <= line.size()) {
        if (const unsigned other = non_blanks(line.data() + i)) return i + static_cast<std::size_t>(std::countr_zero(other));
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

// The padded copy of a short line: its bytes, then sixteen zero bytes, so
// that the end of the text is seen as a zero byte by every test and sixteen
// bytes can be read from any position up to the end.
struct PaddedLine {
    static constexpr std::size_t PADDING = 16;
    alignas(16) std::array<char, MAX_FIELD_CHARS + PADDING> bytes;

    explicit PaddedLine(std::string_view line) {
        std::memcpy(bytes.data(), line.data(), line.size());
        std::memset(bytes.data() + line.size(), 0, PADDING);
    }
};

// The first byte at or after p, in a padded line, that is neither a blank
// nor a tab; the zero byte after the text stops the search.
[[gnu::always_inline]] inline const char* skip_padded_blanks(const char* p) {
#if defined(__SSE2__)
    for (;; p += 16) {
        if (const unsigned other = non_blanks(p)) return p + std::countr_zero(other);
    }
#else
    while (*p == ' ' || *p == '\t') ++p;
    return p;
#endif
}

// Copies the text at from, in a padded line, up to its first zero byte to
// to, and returns its length. Up to fifteen zero bytes more may be written
// after the text: to must have room for them, where nothing is stored yet.
[[gnu::always_inline]] inline std::size_t copy_padded_text(const char* from, char* to) {
#if defined(__SSE2__)
    alignas(16) static constexpr std::array<std::uint8_t, 32> KEEP = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (std::size_t n = 0;; n += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_setzero_si128())));
        if (zeros == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), w);
            continue;
        }
        // The bytes before the first zero, and zeros in place of the rest.
        const auto k = static_cast<std::size_t>(std::countr_zero(zeros));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(KEEP.data() + 16 - k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), _mm_and_si128(w, keep));
        return n + k;
    }
#else
    std::size_t n = 0;
    for (; from[n] != '\0'; ++n) to[n] = from[n];
    return n;
#endif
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
// Without GUARDED the line is a padded line of at most MAX_FIELD_CHARS
// characters: its end is the zero byte after it, and no limit can be
// reached. A field holds only characters of the line, and each character
// moves the end of the stored text on by at most one byte, except that a
// comma that starts a field adds a terminator (127 times at most), as do
// the first field's end by "$&+-(" or a quote, an EQU found (three
// characters each, before the first comma) and the comment: at most
// 255 + 127 + 43 + 2 bytes, so that even sixteen bytes written from the
// end stay well inside the 511 of field_text. GUARDED reads a line of any
// length up to its end and tests the limits of a field (MAX_FIELD_CHARS)
// and of field_text at every store.
template <bool GUARDED>
class Tokenizer {
public:
    Tokenizer(std::string_view line, LineFields& out)
        : line_(line), p_(line.data()), out_(out), text_(out.field_text.data()), field_(text_), w_(text_) {
        out_.fields[0] = 0;
    }

    Status run() {
        for (;;) {
            copy_plain_run();
            // The character after the run: one that is not plain, the end
            // of the line, or the one that reaches the field's limit. Each
            // case but the end takes it.
            const char c = !GUARDED || p_ != line_.data() + line_.size() ? *p_ : '\0';
            switch (where_->classes[static_cast<unsigned char>(c)]) {
            case PLAIN:
                ++p_;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case END:
                if (quote_ != 0 || depth_ != 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                if (count() == 0) mark_absent();
                return OK;
            case BLANK:
                // The first blank after the mnemonic ends it; blanks in an
                // operand field are dropped.
                if (index_ == 0 && count() != 0) new_field();
                skip_blank_run();
                break;
            case OPEN_QUOTE:
                ++p_;
                if (index_ == 0 && count() != 0) new_field();
                quote_ = c;
                where_ = &PLACES.quoted;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case QUOTE:
                ++p_;
                if (c == quote_) {
                    quote_ = 0;
                    where_ = index_ != 0 ? &PLACES.operand : &PLACES.mnemonic;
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
                ++p_;
                if (index_ == 0 && count() != 0) new_field();
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case COMMA:
                ++p_;
                // A 129th field would begin: the rest of the line is ignored.
                if (count() != 0 && !new_field()) return depth_ != 0 ? ERR_ILLEGAL_QUOTE_OR_PAREN : OK;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                break;
            case CLOSE:
                ++p_;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                if (depth_ == 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                --depth_;
                break;
            case COLON:
                ++p_;
                if (depth_ != 0) {
                    if (!store(c)) return ERR_OPERAND_TOO_LONG;
                } else if (const Status status = label_colon(); status != OK) {
                    return status;
                }
                break;
            case LETTER_U:
                ++p_;
                if (!store(c)) return ERR_OPERAND_TOO_LONG;
                if (index_ == 1 && count() == 3) equ_test();
                break;
            default:
                // The tables hold no other class (checked where they are
                // made): the switch needs no range test.
                __builtin_unreachable();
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
        out_.set_extent(used, std::min(index_ + 1, MAX_FIELDS), std::max(offset(w_), comment_end_));
    }

    // Why run() failed with the code, told from where it stopped. The
    // words are put together outside, from copies of the state, so that
    // the tokenizer's own address is not handed to a function that is not
    // inlined.
    std::string problem(Status code) const {
        return failure_words(code, quote_ == '"', quote_ == '\'', depth_ != 0, count());
    }

private:
    // The characters in the entry being filled, and where it starts.
    std::size_t count() const { return static_cast<std::size_t>(w_ - field_); }
    std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - text_); }

    // Stores the run of plain characters that starts at p_, as far as the
    // field's limit allows. The count is at most MAX_FIELD_CHARS here: a
    // store that passes it ends the line.
    void copy_plain_run() {
        const auto& plain = where_->plain;
        std::size_t limit = 0;
        if constexpr (GUARDED) {
            const std::size_t left = static_cast<std::size_t>(line_.data() + line_.size() - p_);
            limit = std::min({MAX_FIELD_CHARS - count(), text_room(offset(w_)), left});
        }
        // Without GUARDED the zero byte after the text ends every run.
        std::size_t n = 0;
        while ((!GUARDED || n < limit) && plain[static_cast<unsigned char>(p_[n])]) {
            w_[n] = p_[n];
            ++n;
        }
        p_ += n;
        w_ += n;
    }

    // Characters that can be written from offset `at` on: the last byte of
    // field_text stays a terminator whatever the input.
    static std::size_t text_room(std::size_t at) { return at + 1 < FIELD_TEXT_SIZE ? FIELD_TEXT_SIZE - at - 1 : 0; }

    // Stores one character; false when the field or field_text is full.
    bool store(char c) {
        if constexpr (GUARDED) {
            if (text_room(offset(w_)) == 0) return false;
        }
        *w_++ = c;
        return !GUARDED || count() <= MAX_FIELD_CHARS;
    }

    // The run of blanks and tabs at p_. In an operand field, when it stands
    // between two letters or digits, the first such run of the line is
    // noted for the warning about joined blanks.
    void skip_blank_run() {
        const std::size_t run_start = static_cast<std::size_t>(p_ - line_.data());
        std::size_t next;
        if constexpr (GUARDED) {
            next = skip_blanks(line_, run_start + 1);
        } else {
            next = static_cast<std::size_t>(skip_padded_blanks(p_ + 1) - line_.data());
        }
        p_ = line_.data() + next;
        if (index_ != 0 && count() != 0 && out_.joined_blank.empty() && next < line_.size() &&
            is_letter_or_digit(line_[next]) && is_letter_or_digit(w_[-1])) {
            note_joined_blank(out_, field_, count(), line_, run_start, next);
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
        where_ = &PLACES.operand;
        open_entry();
        if (index_ >= MAX_FIELDS) return false;
        out_.fields[index_] = static_cast<std::int16_t>(offset(field_));
        return true;
    }

    // The rest of the line from the comment character on, up to its end (a
    // zero byte ends the text), as much as field_text holds before its last
    // terminator.
    void comment() {
        const std::size_t at = offset(w_) + 1;
        if (count() == 0) mark_absent();
        out_.comment = static_cast<std::int16_t>(at);
        std::size_t n;
        if constexpr (GUARDED) {
            std::string_view rest = line_.substr(static_cast<std::size_t>(p_ - line_.data()));
            rest = rest.substr(0, std::min(rest.find('\0'), rest.size()));
            n = std::min(rest.size(), text_room(at));
            if (n != 0) std::copy_n(rest.data(), n, text_ + at);
        } else {
            n = copy_padded_text(p_, text_ + at);
        }
        out_.set_comment_length(n);
        comment_end_ = at + n;
    }

    Status label_colon() {
        if (index_ != 0) return ERR_ILLEGAL_OPERAND;
        if (label_seen_) return ERR_LABEL_TYPE_MISMATCH;
        if (count() > MAX_LABEL_CHARS) return ERR_LABEL_TOO_LONG;
        out_.label = static_cast<std::int16_t>(offset(field_));
        out_.set_label_length(count());
        open_entry();
        out_.fields[0] = static_cast<std::int16_t>(offset(field_));
        label_seen_ = true;
        return OK;
    }

    // A name followed by EQU or equ is a label without a colon: called
    // when the first operand field has just reached three characters.
    void equ_test() {
        const std::string_view text(field_, 3);
        if (text != "EQU" && text != "equ") return;
        out_.label = out_.fields[0];
        out_.set_label_length(first_length_);
        out_.fields[0] = out_.fields[1];
        out_.set_length(0, 3);
        first_length_ = 3;
        open_entry();
        out_.fields[1] = static_cast<std::int16_t>(offset(field_));
    }

    const std::string_view line_;
    // The next character of the line to read.
    const char* p_;
    LineFields& out_;
    char* const text_;
    // Where the entry being filled starts in field_text, and where its next
    // character goes.
    char* field_;
    char* w_;
    // The entry being filled: 0 the mnemonic.
    std::size_t index_ = 0;
    // The length of the first field's text once it is closed.
    std::size_t first_length_ = 0;
    // The end of the comment's text, 0 without one.
    std::size_t comment_end_ = 0;
    // The place being read: mnemonic, operand or quoted.
    const Place* where_ = &PLACES.mnemonic;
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
    if (line.size() <= MAX_FIELD_CHARS) {
        const PaddedLine padded(line);
        return tokenize<false>({padded.bytes.data(), line.size()}, fields, problem);
    }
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
