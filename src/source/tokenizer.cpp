#include "tokenizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrive {

namespace {

// Characters that are simply stored, outside and inside quotes: everything
// but the end of the text and the characters the table gives a rule of
// their own (including "U"/"u", which trigger the EQU test). In an operand
// field, outside quotes, "$", "&", "+" and "-" are stored like any other:
// they only end the mnemonic.
struct PlainCharacters {
    std::array<bool, 256> outside{};
    std::array<bool, 256> operand{};
    std::array<bool, 256> inside{};
};

constexpr PlainCharacters make_plain_characters() {
    PlainCharacters t;
    for (int c = 0; c < 256; ++c) t.outside[c] = t.inside[c] = true;
    for (unsigned char c : std::string_view("\0\n\"'Uu", 6)) t.outside[c] = t.inside[c] = false;
    for (unsigned char c : std::string_view(" \t#;($&+-,):")) t.outside[c] = false;
    t.operand = t.outside;
    for (unsigned char c : std::string_view("$&+-")) t.operand[c] = true;
    return t;
}

constexpr PlainCharacters PLAIN = make_plain_characters();

// The position of the first byte at or after i that is neither a blank nor
// a tab, or the end of the line. Runs of blanks between the columns of a
// line are tested sixteen bytes at a time where the processor compares them
// at once, then eight at a time.
std::size_t skip_blanks(std::string_view line, std::size_t i) {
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

// One pass over the characters of a line with the state the tokenizer
// needs: the field being filled, the open quote, the parenthesis depth and
// whether a label was seen.
class Tokenizer {
public:
    explicit Tokenizer(LineFields& out) : out_(out) { out_.fields[0] = 0; }

    Status run(std::string_view line) {
        std::size_t i = 0;
        while (index_ < MAX_FIELDS) {
            char c = i < line.size() ? line[i] : '\0';
            ++i;
            bool quoted = quote_ != 0;
            const auto& plain = quoted ? PLAIN.inside : index_ != 0 ? PLAIN.operand : PLAIN.outside;
            if (plain[static_cast<unsigned char>(c)]) {
                // A run of plain characters is stored in one go, as far as
                // the field's limit allows. The character after the run
                // (one that is not plain, the end of the line, or the one
                // that reaches the limit) goes straight on to the normal
                // path below. Runs are short: each character is stored as
                // it is scanned.
                const std::size_t at = static_cast<std::size_t>(place_) + count_;
                const std::size_t room = std::min(MAX_FIELD_CHARS - std::min(count_, MAX_FIELD_CHARS), text_room(at));
                if (room != 0) {
                    const std::size_t from = i - 1;
                    const char* text = line.data() + from;
                    const std::size_t limit = std::min(room, line.size() - from);
                    char* to = out_.field_text.data() + at;
                    std::size_t n = 0;
                    do {
                        to[n] = text[n];
                        ++n;
                    } while (n < limit && plain[static_cast<unsigned char>(text[n])]);
                    count_ += n;
                    written_ = std::max(written_, at + n);
                    i = from + n;
                    c = i < line.size() ? line[i] : '\0';
                    ++i;
                }
            }
            if (!quoted && (c == ' ' || c == '\t')) {
                // Blanks and tabs outside quotes are dropped; the first of a
                // run may end the mnemonic, the others change nothing.
                if (index_ == 0 && count_ != 0) new_field();
                const std::size_t run_start = i - 1;
                i = skip_blanks(line, i);
                if (index_ != 0 && count_ != 0) note_joined_blank(line, run_start, i);
                continue;
            }
            if (c == '\0' || c == '\n') {
                if (quoted || depth_ != 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
                if (count_ == 0) out_.fields[index_] = LineFields::NO_TEXT;
                return OK;
            }
            Status status = quoted ? inside_quotes(c) : outside_quotes(c, line, i);
            if (status != CONTINUE) return status;
        }
        // A 129th field would have begun: the rest of the line is ignored.
        return (quote_ != 0 || depth_ != 0) ? ERR_ILLEGAL_QUOTE_OR_PAREN : OK;
    }

private:
    static constexpr Status CONTINUE = 0xFFFF;

    Status inside_quotes(char c) {
        if (c == quote_) quote_ = 0;
        return store_and_test(c);
    }

    // Every character but the blanks, tabs and plain runs that run() takes.
    Status outside_quotes(char c, std::string_view line, std::size_t next) {
        switch (c) {
        case '"':
        case '\'':
            quote_ = c;
            if (index_ == 0 && count_ != 0 && !new_field()) return CONTINUE;
            return store(c);
        case '#':
        case ';':
            return comment(line.substr(next - 1));
        case '(':
            ++depth_;
            [[fallthrough]];
        case '$':
        case '&':
        case '+':
        case '-':
            if (index_ == 0 && count_ != 0 && !new_field()) return CONTINUE;
            return store(c);
        case ',':
            if (count_ != 0 && !new_field()) return CONTINUE;
            return store(c);
        case ')': {
            Status status = store(c);
            if (status != CONTINUE) return status;
            if (depth_ == 0) return ERR_ILLEGAL_QUOTE_OR_PAREN;
            --depth_;
            return CONTINUE;
        }
        case ':':
            if (depth_ != 0) return store(c);
            return label_colon();
        default:
            return store_and_test(c);
        }
    }

    static bool is_letter_or_digit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

    // A blank run inside an operand field, from run_start to before next:
    // when it stands between two letters or digits, the first such run of
    // the line is kept with the letters and digits around it, as written,
    // and with the runs that join further letters and digits straight on
    // ("1 2 3" read as "123").
    void note_joined_blank(std::string_view line, std::size_t run_start, std::size_t next) {
        if (!out_.joined_blank.empty() || next >= line.size() || !is_letter_or_digit(line[next])) return;
        const char* field = out_.field_text.data() + place_;
        std::size_t left = count_;
        if (!is_letter_or_digit(field[left - 1])) return;
        while (left > 0 && is_letter_or_digit(field[left - 1])) --left;
        std::size_t right = next;
        for (;;) {
            while (right < line.size() && is_letter_or_digit(line[right])) ++right;
            std::size_t after = right;
            while (after < line.size() && (line[after] == ' ' || line[after] == '\t')) ++after;
            if (after == right || after >= line.size() || !is_letter_or_digit(line[after])) break;
            right = after;
        }
        out_.joined_blank.assign(field + left, count_ - left);
        out_.joined_blank.append(line.substr(run_start, right - run_start));
    }

    // Characters that can be written from offset `at` on: the last byte of
    // field_text stays a terminator whatever the input.
    std::size_t text_room(std::size_t at) const {
        return at + 1 < out_.field_text.size() ? out_.field_text.size() - at - 1 : 0;
    }

    // Stores the character; a "U" or "u" then gets the EQU test.
    Status store_and_test(char c) {
        Status status = store(c);
        if (status == CONTINUE && (c == 'U' || c == 'u')) equ_test();
        return status;
    }

    Status store(char c) {
        std::size_t at = static_cast<std::size_t>(place_) + count_;
        if (text_room(at) == 0) return ERR_OPERAND_TOO_LONG;
        out_.field_text[at] = c;
        written_ = std::max(written_, at + 1);
        ++count_;
        if (count_ > MAX_FIELD_CHARS) return ERR_OPERAND_TOO_LONG;
        return CONTINUE;
    }

    // Starts the next field after the current one. False when that would be
    // the 129th field: the loop then ends and the character that would have
    // opened it is not stored.
    bool new_field() {
        out_.set_length(index_, count_);
        if (index_ == 0) first_length_ = count_;
        ++index_;
        place_ = static_cast<std::int16_t>(place_ + count_ + 1);
        count_ = 0;
        if (index_ >= MAX_FIELDS) return false;
        out_.fields[index_] = place_;
        return true;
    }

    Status comment(std::string_view rest) {
        std::size_t at = static_cast<std::size_t>(place_) + count_ + 1;
        if (count_ == 0) out_.fields[index_] = LineFields::NO_TEXT;
        out_.comment = static_cast<std::int16_t>(at);
        // The rest of the line up to its end (a zero byte ends the text),
        // as much as field_text holds before its last terminator.
        rest = rest.substr(0, std::min(rest.find('\0'), rest.size()));
        const std::size_t n = std::min(rest.size(), text_room(at));
        std::copy_n(rest.data(), n, out_.field_text.data() + at);
        out_.set_comment_length(n);
        written_ = std::max(written_, at + n);
        return OK;
    }

    Status label_colon() {
        if (index_ != 0) return ERR_ILLEGAL_OPERAND;
        if (label_seen_) return ERR_LABEL_TYPE_MISMATCH;
        if (count_ > MAX_LABEL_CHARS) return ERR_LABEL_TOO_LONG;
        out_.label = place_;
        out_.set_label_length(count_);
        place_ = static_cast<std::int16_t>(place_ + count_ + 1);
        count_ = 0;
        out_.fields[0] = place_;
        label_seen_ = true;
        return CONTINUE;
    }

    // A name followed by EQU or equ is a label without a colon.
    void equ_test() {
        if (index_ != 1 || count_ != 3) return;
        std::string_view text(out_.field_text.data() + place_, 3);
        if (text != "EQU" && text != "equ") return;
        out_.label = out_.fields[0];
        out_.set_label_length(first_length_);
        out_.fields[0] = out_.fields[1];
        out_.set_length(0, 3);
        first_length_ = 3;
        place_ = static_cast<std::int16_t>(place_ + count_ + 1);
        count_ = 0;
        out_.fields[1] = place_;
    }

public:
    // Records the extent of what run() stored: the entries before the
    // current one were closed with their lengths, the current one holds
    // count_ characters unless it was found empty.
    void finish() {
        std::size_t used = index_;
        if (index_ < MAX_FIELDS && out_.fields[index_] != LineFields::NO_TEXT) {
            out_.set_length(index_, count_);
            ++used;
        }
        out_.set_extent(used, std::min(index_ + 1, MAX_FIELDS), written_);
    }

    // Why run() failed with the code, told from where it stopped. The
    // words are put together outside, from copies of the state, so that
    // the tokenizer's own address is not handed to a function that is not
    // inlined.
    std::string problem(Status code) const {
        return failure_words(code, quote_ == '"', quote_ == '\'', depth_ != 0, count_);
    }

private:
    LineFields& out_;
    std::size_t written_ = 0;
    std::size_t index_ = 0;
    std::size_t count_ = 0;
    // The length of the first field's text once it is closed.
    std::size_t first_length_ = 0;
    std::int16_t place_ = 0;
    // The quote that opened the quotation being read, 0 outside quotes:
    // only the same quote closes it.
    char quote_ = 0;
    int depth_ = 0;
    bool label_seen_ = false;
};

}  // namespace

Status tokenize_line(std::string_view line, LineFields& fields, std::string* problem) {
    Tokenizer tokenizer(fields);
    Status status = tokenizer.run(line);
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
