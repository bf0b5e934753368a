// Randomised robustness of the source-language front: thousands of random
// and mutated lines (quotes, parentheses, zero bytes, bytes of 128 and up,
// long runs of "(") go through the tokenizer, the constant parser and the
// evaluator in both passes. Every result must be one of the codes the
// function may give, the tokenized texts must lie inside field_text in
// order without overlapping, hold no blank, tab, comment character or inner
// comma outside quotes, must not change when a zero byte and more text
// follow the line, and the two passes of the evaluator must agree. Run
// under the sanitizers any out-of-bounds access fails as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "source/tokenizer.h"
#include "symbols/constants.h"
#include "symbols/expression.h"
#include "symbols/symbols.h"

namespace {

using kestrive::ExprResult;
using kestrive::LineFields;
using kestrive::Status;
using kestrive::SymbolTable;

const std::set<Status> TOKENIZER_CODES = {0, 4, 5, 9, 12, 14};
const std::set<Status> EXPRESSION_CODES = {0, 4, 9, 12, 15, 18, 23};
const std::set<Status> CONSTANT_CODES = {0, 4, 9, 18};

constexpr std::size_t MAX_LINE = 255;

const std::vector<std::string> SEED_LINES = {
    "LBL: LIA (5+'a')*2 ;c",
    "LOOP:  LP  5 ;next",
    "SIZE EQU &H10<<2|1",
    "DB 1, 'A,B' ,2, \"x;y\"",
    "JRNZM LOOP",
    "LIDP !(A.H=>3)&&B101",
    "IF (A<>LOOP)^-1 #note",
    "DW 'AB'.N, $4000%7, 0x1F/UNDEF",
    "X: Y: DL (((1)))",
    "START 1==2",
};

// Bytes the mutations draw from: every character the tokenizer or the
// evaluator gives a meaning of its own, plus a zero byte and bytes of 128 and up.
std::string palette() {
    std::string p = "()'\",:;# \t\n&$+-*/%|^!.<>=0123456789AaBbHhXxNnLlEQUequ@_Z";
    p += '\0';
    p += "\x80\xA0\xC4\xFF";
    return p;
}

std::string mutate(std::string line, std::mt19937& rng) {
    static const std::string bytes = palette();
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::size_t steps = 1 + pick(8);
    for (std::size_t s = 0; s < steps; ++s) {
        const std::size_t at = line.empty() ? 0 : pick(line.size() + 1);
        switch (pick(6)) {
        case 0:
            line.insert(at, 1, bytes[pick(bytes.size())]);
            break;
        case 1:
            if (!line.empty()) line.erase(std::min(at, line.size() - 1), 1);
            break;
        case 2:
            if (!line.empty()) line[std::min(at, line.size() - 1)] = bytes[pick(bytes.size())];
            break;
        case 3: {
            static const char runs[] = {'(', ')', '\'', '"', ',', ' '};
            line.insert(at, 1 + pick(40), runs[pick(sizeof runs)]);
            break;
        }
        case 4:
            if (!line.empty()) {
                const std::size_t from = pick(line.size());
                line.insert(at, line.substr(from, 1 + pick(20)));
            }
            break;
        default:
            line.insert(at, 1, static_cast<char>(pick(256)));
            break;
        }
    }
    if (line.size() > MAX_LINE) line.resize(MAX_LINE);
    return line;
}

std::string random_line(std::mt19937& rng) {
    static const std::string bytes = palette();
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    switch (pick(4)) {
    case 0: {
        // A long run of "(" around a short core, possibly unbalanced.
        const std::size_t depth = pick(MAX_LINE / 2 + 1);
        std::string core = pick(2) ? "1" : "A+'(',2";
        std::string line = "LP " + std::string(depth, '(') + core + std::string(pick(depth + 2), ')');
        if (line.size() > MAX_LINE) line.resize(MAX_LINE);
        return line;
    }
    case 1:
        return std::string(1 + pick(MAX_LINE), '(');
    default: {
        std::string line;
        const std::size_t len = pick(MAX_LINE + 1);
        for (std::size_t i = 0; i < len; ++i) line += bytes[pick(bytes.size())];
        return line;
    }
    }
}

// Checks that a stored text holds no blank, tab, comment character or comma
// (after its first character) outside quotes, tracking the quotes as the
// tokenizer does.
void expect_clean_outside_quotes(std::string_view text, const char* what) {
    bool in_double = false, in_single = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool quoted = in_double || in_single;
        if (c == '"' && !in_single) in_double = !in_double;
        if (c == '\'' && !in_double) in_single = !in_single;
        if (quoted) continue;
        ASSERT_TRUE(c != ' ' && c != '\t') << what << " holds a blank outside quotes at " << i;
        ASSERT_TRUE(c != ';' && c != '#') << what << " holds a comment character outside quotes at " << i;
        ASSERT_FALSE(c == ',' && i > 0) << what << " holds an inner comma outside quotes at " << i;
    }
}

void check_tokens(const std::string& line, const LineFields& lf, Status code) {
    ASSERT_TRUE(TOKENIZER_CODES.count(code)) << "tokenizer code " << code;

    // The texts in the order the tokenizer stores them: label, fields, comment.
    std::vector<std::int16_t> order;
    if (lf.has_label()) order.push_back(lf.label);
    const std::size_t n = lf.field_count();
    ASSERT_LE(n, kestrive::MAX_FIELDS);
    for (std::size_t i = 0; i < n; ++i) order.push_back(lf.fields[i]);
    if (lf.has_comment()) order.push_back(lf.comment);

    std::size_t free_from = 0;  // first byte not yet used by an earlier text
    for (std::int16_t off : order) {
        ASSERT_GE(off, 0);
        ASSERT_LT(static_cast<std::size_t>(off), lf.field_text.size());
        ASSERT_GE(static_cast<std::size_t>(off), free_from) << "texts overlap or are out of order";
        std::size_t end = static_cast<std::size_t>(off);
        while (end < lf.field_text.size() && lf.field_text[end] != 0) ++end;
        ASSERT_LT(end, lf.field_text.size()) << "text at " << off << " has no terminating zero";
        free_from = end + 1;
    }

    if (lf.has_label()) {
        ASSERT_NO_FATAL_FAILURE(expect_clean_outside_quotes(lf.label_text(), "label"));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view f = lf.field(i);
        ASSERT_LE(f.size(), 256u);
        ASSERT_NO_FATAL_FAILURE(expect_clean_outside_quotes(f, "field"));
        if (i >= 2) {
            ASSERT_TRUE(!f.empty() && f[0] == ',') << "field " << i << " must open with its comma";
        }
        if (code == 0) {
            ASSERT_FALSE(f.empty()) << "field " << i << " is empty after a complete line";
        }
    }
    if (lf.has_comment()) {
        const std::string_view c = lf.comment_text();
        ASSERT_TRUE(!c.empty() && (c[0] == ';' || c[0] == '#'));
        // The comment is a piece of the line, copied unchanged.
        ASSERT_NE(std::string_view(line.c_str()).find(c), std::string_view::npos);
    }
}

// A zero byte ends the text of a line wherever it stands: the line with a
// zero byte and enough bytes after it to make it longer than a field may
// be (bytes that would reach every limit if they were read) gives the same
// outcome in every part.
void expect_same_after_zero_byte(const std::string& line, const LineFields& lf, Status code,
                                 const std::string& problem) {
    const std::string longer = line + std::string(1, '\0') + std::string(300, '(');
    LineFields other;
    std::string other_problem;
    ASSERT_EQ(kestrive::tokenize_line(longer, other, &other_problem), code);
    EXPECT_EQ(other_problem, problem);
    EXPECT_EQ(other.label, lf.label);
    EXPECT_EQ(other.label_text(), lf.label_text());
    EXPECT_EQ(other.fields, lf.fields);
    ASSERT_EQ(other.field_count(), lf.field_count());
    for (std::size_t i = 0; i < lf.field_count(); ++i) EXPECT_EQ(other.field(i), lf.field(i)) << "field " << i;
    EXPECT_EQ(other.comment, lf.comment);
    EXPECT_EQ(other.comment_text(), lf.comment_text());
    EXPECT_EQ(other.field_text, lf.field_text);
    EXPECT_EQ(other.joined_blank, lf.joined_blank);
    EXPECT_EQ(other.mnemonic_upper(), lf.mnemonic_upper());
    EXPECT_EQ(other.mnemonic_key.bits, lf.mnemonic_key.bits);
}

// What a failed evaluation must leave in the result's type.
constexpr auto UNTOUCHED = static_cast<kestrive::ExprType>(99);

void check_expression(std::string_view text, const SymbolTable& symbols) {
    ExprResult first{0xBEEF, UNTOUCHED};
    const Status c1 = kestrive::evaluate_expression(text, kestrive::Pass::FIRST, symbols, first);
    ASSERT_TRUE(EXPRESSION_CODES.count(c1)) << "first-pass code " << c1;
    ASSERT_NE(c1, 15) << "the first pass never fails on undefined symbols";
    if (c1 != 0) {
        ASSERT_EQ(first.value, 0xBEEF);
        ASSERT_EQ(first.type, UNTOUCHED);
    } else {
        ASSERT_TRUE(first.type == kestrive::EXPR_DEFINED || first.type == kestrive::EXPR_UNDEFINED);
    }

    ExprResult second{0xBEEF, UNTOUCHED};
    const Status c2 = kestrive::evaluate_expression(text, kestrive::Pass::SECOND, symbols, second);
    ASSERT_TRUE(EXPRESSION_CODES.count(c2)) << "second-pass code " << c2;
    // With the same table the passes differ only in how an undefined
    // symbol ends the evaluation.
    if (c1 != 0) {
        ASSERT_EQ(c2, c1);
    } else if (first.type == kestrive::EXPR_UNDEFINED) {
        ASSERT_EQ(c2, 15);
        ASSERT_EQ(second.value, 0xBEEF);
    } else {
        ASSERT_EQ(c2, 0);
        ASSERT_EQ(second.value, first.value);
        ASSERT_EQ(second.type, kestrive::EXPR_DEFINED);
    }
}

TEST(FrontRobustness, RandomAndMutatedLines) {
    SymbolTable symbols;
    ASSERT_EQ(kestrive::define_symbol(symbols, "A", 0x1234), 0);
    ASSERT_EQ(kestrive::define_symbol(symbols, "LOOP", 0x4010), 0);
    ASSERT_EQ(kestrive::define_symbol(symbols, "a", 7), 0);
    ASSERT_EQ(kestrive::define_symbol(symbols, "B101", 3), 0);

    std::mt19937 rng(20240611u);
    std::size_t complete_lines = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        const std::string line = iteration % 3 == 2
                                     ? random_line(rng)
                                     : mutate(SEED_LINES[static_cast<std::size_t>(iteration) % SEED_LINES.size()], rng);
        SCOPED_TRACE("iteration " + std::to_string(iteration));

        LineFields lf;
        std::string problem;
        const Status code = kestrive::tokenize_line(line, lf, &problem);
        ASSERT_NO_FATAL_FAILURE(check_tokens(line, lf, code));
        if (code == 0) ++complete_lines;
        ASSERT_NO_FATAL_FAILURE(expect_same_after_zero_byte(line, lf, code, problem));

        // Each operand field as the statement processor hands it over (the
        // separating comma skipped), and the raw line itself.
        std::vector<std::string_view> texts = {line};
        for (std::size_t i = 1; i < lf.field_count(); ++i) {
            std::string_view f = lf.field(i);
            if (i >= 2 && !f.empty()) f.remove_prefix(1);
            texts.push_back(f);
        }
        for (std::string_view t : texts) {
            ASSERT_NO_FATAL_FAILURE(check_expression(t, symbols));
            std::uint16_t value = 0xBEEF;
            const Status cc = kestrive::parse_constant(t, value);
            ASSERT_TRUE(CONSTANT_CODES.count(cc)) << "constant code " << cc;
            if (cc != 0) {
                ASSERT_EQ(value, 0xBEEF);
            }
        }

        // copy_upper keeps the length and changes only a..z.
        const std::string up = kestrive::copy_upper(line);
        if (line.find('\0') == std::string::npos) {
            ASSERT_EQ(up.size(), line.size());
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                ASSERT_EQ(up[i], c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
            }
        }
    }
    // The generator must reach both complete and failing lines.
    EXPECT_GT(complete_lines, 0u);
    EXPECT_LT(complete_lines, 4000u);
}

}  // namespace
