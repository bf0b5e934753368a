// The line tokenizer: how one source line is split into label, mnemonic,
// operand fields and comment, which characters end the mnemonic, how labels
// are recognised (colon or a following EQU), and the errors it raises. Also
// copy_upper, the case folding behind every mnemonic comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source/tokenizer.h"

namespace {

using kestrive::copy_upper;
using kestrive::LineFields;
using kestrive::MAX_FIELDS;
using kestrive::Status;
using kestrive::tokenize_line;

struct TokenCase {
    std::string line;
    std::optional<std::string> label;  // nullopt: no label
    std::vector<std::string> fields;   // mnemonic first, then the operand fields
    std::optional<std::string> comment;
    Status code = 0;
};

// Checks the whole outcome of one line, including what a failing line leaves
// behind (the error report lists the line from these partial fields).
void expect_tokens(const TokenCase& c) {
    SCOPED_TRACE("line: \"" + c.line + "\"");
    LineFields lf;
    EXPECT_EQ(tokenize_line(c.line, lf), c.code);
    EXPECT_EQ(lf.has_label(), c.label.has_value());
    if (c.label && lf.has_label()) {
        EXPECT_EQ(lf.label_text(), *c.label);
    }
    ASSERT_EQ(lf.field_count(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(lf.field(i), c.fields[i]) << "field " << i;
    EXPECT_EQ(lf.has_comment(), c.comment.has_value());
    if (c.comment && lf.has_comment()) {
        EXPECT_EQ(lf.comment_text(), *c.comment);
    }
}

const std::optional<std::string> none;

TEST(TokenizerLines, LabelsMnemonicsAndEmptyLines) {
    const std::vector<TokenCase> cases = {
        {"", none, {}, none},
        {"   \t  ", none, {}, none},
        {"; only a comment", none, {}, "; only a comment"},
        {"LABEL:", "LABEL", {}, none},
        {"LABEL:   ", "LABEL", {}, none},
        // A colon at the very start gives an empty label.
        {":NOP", "", {"NOP"}, none},
        {"LOOP:NOP", "LOOP", {"NOP"}, none},
        {"   LOOP: NOP", "LOOP", {"NOP"}, none},
        {"\tLOOP:\tJRNZM\tLOOP", "LOOP", {"JRNZM", "LOOP"}, none},
        // Without a colon the first word is the mnemonic.
        {"LOOP NOP", none, {"LOOP", "NOP"}, none},
        {"   NOP", none, {"NOP"}, none},
        {"LP ", none, {"LP"}, none},
        // A 16-character label is the longest allowed.
        {"ABCDEFGHIJKLMNOP:NOP", "ABCDEFGHIJKLMNOP", {"NOP"}, none},
        // Bytes of 128 and above are ordinary characters.
        {"\xC4\xE9: DB \xFF\x80", "\xC4\xE9", {"DB", "\xFF\x80"}, none},
        // Parentheses guard the colon.
        {"LP (A:B)", none, {"LP", "(A:B)"}, none},
        {"DB ':'", none, {"DB", "':'"}, none},
    };
    for (const auto& c : cases) expect_tokens(c);
}

TEST(TokenizerLines, EquRecognisesLabelWithoutColon) {
    const std::vector<TokenCase> cases = {
        {"SIZE EQU 10", "SIZE", {"EQU", "10"}, none},
        {"SIZE equ 10", "SIZE", {"equ", "10"}, none},
        // Only the two exact spellings count.
        {"SIZE Equ 10", none, {"SIZE", "Equ10"}, none},
        {"SIZE eQU 10", none, {"SIZE", "eQU10"}, none},
        // Only the first three characters of the first operand field matter.
        {"SIZE EQU5", "SIZE", {"EQU", "5"}, none},
        {"JP EQUAL", "JP", {"EQU", "AL"}, none},
        {"A EQU 1,2", "A", {"EQU", "1", ",2"}, none},
        // A colon label is replaced by the EQU label.
        {"LBL: SIZE EQU 10", "SIZE", {"EQU", "10"}, none},
        // EQU as the mnemonic itself gives no label.
        {"EQU 5", none, {"EQU", "5"}, none},
        // "EQU" typed into the mnemonic field is no EQU test either.
        {"XEQU 5", none, {"XEQU", "5"}, none},
        // Three characters ending in U that are not EQU.
        {"X ABU", none, {"X", "ABU"}, none},
        // The test repeats while the first operand field is rebuilt: the
        // second EQU takes the first as its label.
        {"A EQU EQU", "EQU", {"EQU"}, none},
    };
    for (const auto& c : cases) expect_tokens(c);
}

TEST(TokenizerLines, MnemonicEndersAndOperandFields) {
    const std::vector<TokenCase> cases = {
        {"DB 1, 'A,B' ,2", none, {"DB", "1", ",'A,B'", ",2"}, none},
        {"DB'A B'", none, {"DB", "'A B'"}, none},
        {"DB\"x\"", none, {"DB", "\"x\""}, none},
        {"LD(X)", none, {"LD", "(X)"}, none},
        {"JP$1000", none, {"JP", "$1000"}, none},
        {"LP&10", none, {"LP", "&10"}, none},
        {"A+B", none, {"A", "+B"}, none},
        {"A-B", none, {"A", "-B"}, none},
        {"DB,1", none, {"DB", ",1"}, none},
        // At the start of the mnemonic field these characters just begin it.
        {"$10", none, {"$10"}, none},
        {"(5)", none, {"(5)"}, none},
        {"'A'", none, {"'A'"}, none},
        // In operand fields only the comma separates; blanks vanish.
        {"LP 1 + 2", none, {"LP", "1+2"}, none},
        {"LP\t(1 +\t2 )", none, {"LP", "(1+2)"}, none},
        {"DB 1,2,3", none, {"DB", "1", ",2", ",3"}, none},
        {"DB ,1", none, {"DB", ",1"}, none},
        {"DB 1,,2", none, {"DB", "1", ",", ",2"}, none},
        // A comma inside parentheses still starts a field.
        {"LP (1,2)", none, {"LP", "(1", ",2)"}, none},
        // Blanks and tabs between quotes are kept.
        {"DB 'A B'", none, {"DB", "'A B'"}, none},
        {"DB \"a\tb\" , ' '", none, {"DB", "\"a\tb\"", ",' '"}, none},
        // One kind of quote inside the other is ordinary text.
        {"DB '\"'", none, {"DB", "'\"'"}, none},
        {"DB \"'\"", none, {"DB", "\"'\""}, none},
        {"DB \"a'b\",'c\"d'", none, {"DB", "\"a'b\"", ",'c\"d'"}, none},
        // A line feed or a zero byte ends the text.
        {"LP 5\n", none, {"LP", "5"}, none},
        {std::string("LP 5\0;x", 7), none, {"LP", "5"}, none},
    };
    for (const auto& c : cases) expect_tokens(c);
}

// Runs of blanks and tabs of every length up to twenty, at every place a
// line has them (before the label, between the fields, before the comment
// and at the end), end where the next text begins; a zero byte or a quote
// right after a run is seen.
TEST(TokenizerLines, BlankRunsOfEveryLength) {
    for (std::size_t n = 1; n <= 20; ++n) {
        std::string run;
        for (std::size_t k = 0; k < n; ++k) run += k % 3 == 2 ? '\t' : ' ';
        expect_tokens({run + "L1:" + run + "LIA" + run + "(1+" + run + "2)" + run + "; c" + run, "L1",
                       {"LIA", "(1+2)"}, "; c" + run});
        expect_tokens({"DB" + run + "'" + run + "'" + run, none, {"DB", "'" + run + "'"}, none});
        expect_tokens({"LP" + run + std::string("\0", 1) + "5", none, {"LP"}, none});
        expect_tokens({run, none, {}, none});
    }
}

TEST(TokenizerLines, Comments) {
    const std::vector<TokenCase> cases = {
        {"LP 5 ;next", none, {"LP", "5"}, ";next"},
        {"LP 5 #x", none, {"LP", "5"}, "#x"},
        // The comment is copied as it is, blanks and tabs included.
        {"LP 5 ; a  b\t", none, {"LP", "5"}, "; a  b\t"},
        {"LP 5;'(\"", none, {"LP", "5"}, ";'(\""},
        {"LOOP: ;c", "LOOP", {}, ";c"},
        {"LP ;c", none, {"LP"}, ";c"},
        {"LP 5, ;c", none, {"LP", "5", ","}, ";c"},
        // Inside quotes a comment character is text.
        {"DB ';#'", none, {"DB", "';#'"}, none},
        {"DB \"#\" ;real", none, {"DB", "\"#\""}, ";real"},
        // Outside quotes it ends the line even inside parentheses, and the
        // balance is then not tested.
        {"LP (5 ;x", none, {"LP", "(5"}, ";x"},
        {"LP 5) ;x", none, {"LP", "5)"}, none, 12},
    };
    for (const auto& c : cases) expect_tokens(c);
}

// Comments of every length up to seventy, cut by a zero byte at every
// place or running to the end of the line: the comment is the text before
// the zero byte, and nothing of what follows reaches field_text.
TEST(TokenizerLines, CommentsOfEveryLengthEndAtTheirZeroByte) {
    for (std::size_t n = 0; n <= 70; ++n) {
        std::string text = ";";
        for (std::size_t k = 0; k < n; ++k) text += static_cast<char>('a' + k % 26);
        for (std::size_t zero = 1; zero <= text.size() + 1; ++zero) {
            std::string line = "  LP 5 " + text;
            const bool cut = zero <= text.size();
            if (cut) line = "  LP 5 " + text.substr(0, zero) + std::string(1, '\0') + text.substr(zero) + " ;more";
            const std::string comment = cut ? text.substr(0, zero) : text;
            SCOPED_TRACE("comment of " + std::to_string(n + 1) + ", zero at " + std::to_string(zero));
            expect_tokens({line, none, {"LP", "5"}, comment});
            LineFields lf;
            tokenize_line(line, lf);
            const std::size_t end = static_cast<std::size_t>(lf.comment) + comment.size();
            for (std::size_t i = end; i < lf.field_text.size(); ++i) ASSERT_EQ(lf.field_text[i], 0) << i;
        }
    }
}

TEST(TokenizerLines, ErrorsKeepPartialFields) {
    const std::vector<TokenCase> cases = {
        // A colon in an operand field.
        {"JP LOOP:", none, {"JP", "LOOP"}, none, 9},
        // The blank has already started the first operand field.
        {"LOOP : NOP", none, {"LOOP", ""}, none, 9},
        // A second label.
        {"A:B:", "A", {"B"}, none, 14},
        {"A: B :", "A", {"B", ""}, none, 9},
        // A colon label of 17 characters.
        {"ABCDEFGHIJKLMNOPQ:", none, {"ABCDEFGHIJKLMNOPQ"}, none, 5},
        // Unbalanced parentheses, unclosed quotes.
        {"LP (5", none, {"LP", "(5"}, none, 12},
        {"LP (", none, {"LP", "("}, none, 12},
        {"LP ((5)", none, {"LP", "((5)"}, none, 12},
        {"LD(X", none, {"LD", "(X"}, none, 12},
        {"LP 5)", none, {"LP", "5)"}, none, 12},
        {"LP (5))+1", none, {"LP", "(5))"}, none, 12},
        {"DB 'A", none, {"DB", "'A"}, none, 12},
        {"DB \"A'", none, {"DB", "\"A'"}, none, 12},
        {"DB 'A;", none, {"DB", "'A;"}, none, 12},
        {"DB 'A\n", none, {"DB", "'A"}, none, 12},
    };
    for (const auto& c : cases) expect_tokens(c);
}

TEST(TokenizerLayout, FieldTextHoldsTextsInOrder) {
    LineFields lf;
    ASSERT_EQ(tokenize_line("LOOP:  LP  5 ;next", lf), 0);
    EXPECT_EQ(lf.label, 0);
    EXPECT_EQ(lf.fields[0], 5);
    EXPECT_EQ(lf.fields[1], 8);
    EXPECT_EQ(lf.fields[2], LineFields::NO_TEXT);
    EXPECT_EQ(lf.comment, 10);
    const std::string expected("LOOP\0LP\0" "5\0;next\0", 16);
    EXPECT_EQ(std::string(lf.field_text.data(), expected.size()), expected);
    for (std::size_t i = expected.size(); i < lf.field_text.size(); ++i) ASSERT_EQ(lf.field_text[i], 0) << i;
}

TEST(TokenizerLayout, EquLabelKeepsItsPlace) {
    // The label found by the EQU test is the text first written as the
    // mnemonic; the new first operand field follows the EQU text.
    LineFields lf;
    ASSERT_EQ(tokenize_line("SIZE EQU 10", lf), 0);
    EXPECT_EQ(lf.label, 0);
    EXPECT_EQ(lf.fields[0], 5);
    EXPECT_EQ(lf.fields[1], 9);
    EXPECT_EQ(lf.fields[2], LineFields::NO_TEXT);
}

// One LineFields for line after line, cleared in between as the statement
// processor does: what a long line left behind never shows in a shorter
// one, after a full field table, a failing line or an EQU line.
TEST(TokenizerLayout, ReusedFieldsStartClean) {
    std::string full = "X 1";
    for (int i = 0; i < 126; ++i) full += ",1";
    const std::vector<TokenCase> lines = {
        {full, none, {}, none},  // fields checked below
        {"NOP", none, {"NOP"}, none},
        {"DB 1,2,3,4,5,6", none, {"DB", "1", ",2", ",3", ",4", ",5", ",6"}, none},
        {"SIZE EQU 10", "SIZE", {"EQU", "10"}, none},
        {"DB 'A,1,2", none, {"DB", "'A,1,2"}, none, 12},
        {"", none, {}, none},
        {"LP 5", none, {"LP", "5"}, none},
    };
    LineFields lf;
    for (const auto& c : lines) {
        SCOPED_TRACE("line: \"" + c.line.substr(0, 20) + "\"");
        lf.clear();
        EXPECT_EQ(tokenize_line(c.line, lf), c.code);
        if (c.line == full) {
            EXPECT_EQ(lf.field_count(), MAX_FIELDS);
            continue;
        }
        EXPECT_EQ(lf.has_label(), c.label.has_value());
        ASSERT_EQ(lf.field_count(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(lf.field(i), c.fields[i]) << "field " << i;
        for (std::size_t i = c.fields.size() + 1; i < MAX_FIELDS; ++i) {
            ASSERT_EQ(lf.fields[i], LineFields::NO_TEXT) << "entry " << i;
        }
        EXPECT_EQ(lf.has_comment(), c.comment.has_value());
    }
}

// Fields of every length up to forty, next to each other, keep their
// whole text: a length is found wherever its end lies.
TEST(TokenizerLayout, FieldsOfEveryLength) {
    for (std::size_t n = 1; n <= 40; ++n) {
        const std::string a(n, 'A');
        const std::string b(41 - n, 'B');
        const std::string label = a.substr(0, 16);
        expect_tokens({label + ": " + b + " " + a + "," + b + " ;" + a, label, {b, a, "," + b}, ";" + a});
    }
}

TEST(TokenizerLimits, FieldTableAndFieldLength) {
    {
        // 127 operand fields in a 255-character line are taken whole.
        std::string line = "X 1";
        for (int i = 0; i < 126; ++i) line += ",1";
        ASSERT_EQ(line.size(), 255u);
        LineFields lf;
        EXPECT_EQ(tokenize_line(line, lf), 0);
        ASSERT_EQ(lf.field_count(), MAX_FIELDS);
        EXPECT_EQ(lf.field(0), "X");
        EXPECT_EQ(lf.field(1), "1");
        for (std::size_t i = 2; i < MAX_FIELDS; ++i) EXPECT_EQ(lf.field(i), ",1") << i;
    }
    {
        // The comma that would open a 128th operand field ends the line; the
        // rest (an unbalanced parenthesis, a quote, a comment) is ignored.
        const std::string line = "X " + std::string(128, ',') + ")';c";
        LineFields lf;
        EXPECT_EQ(tokenize_line(line, lf), 0);
        ASSERT_EQ(lf.field_count(), MAX_FIELDS);
        for (std::size_t i = 1; i < MAX_FIELDS; ++i) EXPECT_EQ(lf.field(i), ",") << i;
        EXPECT_FALSE(lf.has_comment());
    }
    {
        // A parenthesis still open when the table fills gives 12.
        const std::string line = "X (" + std::string(127, ',');
        LineFields lf;
        EXPECT_EQ(tokenize_line(line, lf), 12);
        ASSERT_EQ(lf.field_count(), MAX_FIELDS);
        EXPECT_EQ(lf.field(1), "(");
        EXPECT_EQ(lf.field(127), ",");
    }
    {
        // 255 characters fit one field.
        const std::string line = "X " + std::string(253, '7');
        LineFields lf;
        EXPECT_EQ(tokenize_line(line, lf), 0);
        EXPECT_EQ(lf.field(1), std::string(253, '7'));
        LineFields lf2;
        EXPECT_EQ(tokenize_line(std::string(255, 'M'), lf2), 0);
        EXPECT_EQ(lf2.mnemonic(), std::string(255, 'M'));
    }
    {
        // A field receiving its 256th character fails with 4 (the reader
        // never delivers such a line; the tokenizer still guards its storage).
        LineFields lf;
        EXPECT_EQ(tokenize_line(std::string(256, 'M'), lf), 4);
        LineFields lf2;
        EXPECT_EQ(tokenize_line("DB '" + std::string(300, 'a') + "'", lf2), 4);
    }
}

// Lines longer than a field may be (the reader never delivers one, but the
// tokenizer still guards its storage) follow the same rules as short ones
// until a limit is reached, and field_text is never written past its end.
TEST(TokenizerLimits, LongLinesKeepEveryRule) {
    const std::string blanks(250, ' ');
    const std::vector<TokenCase> cases = {
        // 256 characters, no field near its limit.
        {"L: NOP" + blanks, "L", {"NOP"}, none},
        {"X ;" + std::string(253, 'c'), none, {"X"}, ";" + std::string(253, 'c')},
        {"DB 1" + blanks + "2", none, {"DB", "12"}, none},
        // 255 characters: a comment, a blank run or a field up to the end.
        {"X ;" + std::string(252, 'c'), none, {"X"}, ";" + std::string(252, 'c')},
        {"X" + std::string(254, ' '), none, {"X"}, none},
        {"X " + std::string(253, 'q'), none, {"X", std::string(253, 'q')}, none},
        {"DB '" + std::string(251, 'a'), none, {"DB", "'" + std::string(251, 'a')}, none, 12},
        {"LP (" + std::string(251, '1'), none, {"LP", "(" + std::string(251, '1')}, none, 12},
        // 300 characters, 255 of them in the last field.
        {"LIA " + std::string(41, ' ') + std::string(255, '9'), none, {"LIA", std::string(255, '9')}, none},
        // The 256th character of a field in the middle of a longer line.
        {"X " + std::string(256, 'E') + " Y", none, {"X", std::string(256, 'E')}, none, 4},
        // Each EQU moves the label on and adds a terminator: the 128th
        // one reaches the last byte of field_text with its "Q".
        {"A " + [] {
             std::string equs;
             for (int i = 0; i < 128; ++i) equs += "EQU";
             return equs;
         }(),
         "EQU", {"EQU", "E"}, none, 4},
    };
    for (const auto& c : cases) expect_tokens(c);

    std::string equs = "A ";
    for (int i = 0; i < 128; ++i) equs += "EQU";
    LineFields lf;
    std::string problem;
    EXPECT_EQ(tokenize_line(equs, lf, &problem), 4);
    EXPECT_EQ(problem, "the fields of the line exceed 511 characters");
    EXPECT_EQ(lf.field_text.back(), '\0');
}

TEST(CopyUpper, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"jrnzm", "JRNZM"},
        {"LiDp", "LIDP"},
        // The neighbours of a..z and A..Z stay as they are.
        {"@`{az[_]~09", "@`{AZ[_]~09"},
        // Bytes from 128 up are never changed.
        {"a\xE1\xC1\x80\xFFz", "A\xE1\xC1\x80\xFFZ"},
        {std::string(256, 'b'), std::string(256, 'B')},
        // Longer than 256 characters: the copy stays empty.
        {std::string(257, 'b'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(copy_upper(c.in), c.out) << "input \"" << c.in << "\"";
}

// The tokenizer folds each line's mnemonic and makes its table key by its
// own means: both must be what copy_upper and name_key give, for names of
// every length around the key's eight bytes, made of letters, their
// neighbours and bytes from 128 up, with and without a label before them.
TEST(CopyUpper, MnemonicFoldAndKeyOfEveryLength) {
    const std::string alphabet = std::string("azAZ@`{[_~09") + "\xE1\xC1\x80\xFA\xFF";
    for (std::size_t n = 1; n <= 12; ++n) {
        for (std::size_t shift = 0; shift < alphabet.size(); ++shift) {
            std::string name;
            for (std::size_t k = 0; k < n; ++k) name += alphabet[(k + shift) % alphabet.size()];
            if (name[0] >= '0' && name[0] <= '9') name[0] = 'q';
            for (const std::string& line : {name, "L: " + name + " 1", "ABCDEFGHIJKLMNOP: " + name + ",2"}) {
                SCOPED_TRACE("line \"" + line.substr(0, 40) + "\"");
                LineFields lf;
                tokenize_line(line, lf);
                const std::string mnemonic(lf.mnemonic());
                EXPECT_EQ(std::string(lf.mnemonic_upper()), copy_upper(mnemonic));
                EXPECT_EQ(lf.mnemonic_key.bits, kestrive::name_key(copy_upper(mnemonic)));
            }
        }
    }
}

// A failing line tells why in words, for the diagnostics; a good line
// leaves the reason untouched.
TEST(TokenizerProblems, EachFailureNamesItsCause) {
    struct Case {
        std::string line;
        Status code;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {" DB 'abc", 12, "the quote ' is not closed"},
        {" DB \"a'b", 12, "the quote \" is not closed"},
        {" LP (5", 12, "a '(' is not closed"},
        {" LP 5)", 12, "a ')' has no '('"},
        {"ABCDEFGHIJKLMNOPQ: RTN", 5, "the label has 17 characters, at most 16"},
        {"A:B: RTN", 14, "a second ':' before the mnemonic"},
        {" RTN X:", 9, "a ':' after the mnemonic"},
        {" DB " + std::string(256, '7'), 4, "a field has more than 255 characters"},
        {" RTN", 0, "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LineFields fields;
        std::string problem = "untouched";
        EXPECT_EQ(c.code, tokenize_line(c.line, fields, &problem));
        EXPECT_EQ(c.problem, problem);
    }
}

// The text that the blank-removal warning quotes: the first blank run of the
// line's operands that stands between two letters or digits, with the
// letters and digits around it and the runs that join more of them straight
// on; empty when no such blank was removed.
TEST(TokenizerJoinedBlank, OnlyBlanksBetweenLettersOrDigits) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" LIA 1 0", "1 0"},
        {" LIA 1\t0", "1\t0"},
        {" JP X Y", "X Y"},
        {" LIDP $10 00", "10 00"},
        {" LP 1,2 3", "2 3"},
        {" DB 1 2, 3 4", "1 2"},
        {" DB 1  2  3", "1  2  3"},
        {" JP X Y\tZ ; a b", "X Y\tZ"},
        {" LIA 1 0 + 2", "1 0"},
        {"SIZE EQU 1 0", "1 0"},
        {" LIA 1 + 2", ""},
        {" DB 1, 2", ""},
        {" DB 'A B'", ""},
        {" DB \"a\"  ,  2", ""},
        {" DB (1) (2)", ""},
        {" LIA 1 ; a b", ""},
        {"LOOP:  LIA 1", ""},
    };
    for (const auto& [line, joined] : cases) {
        SCOPED_TRACE(line);
        LineFields fields;
        EXPECT_EQ(0, tokenize_line(line, fields));
        EXPECT_EQ(joined, fields.joined_blank);
    }
}

// Where the first blank run inside the first operand field stood: the
// characters the field held before it, whatever stands around it; none for
// blanks before the field, between quotes, after a comma or in a comment.
// Reused fields start without one.
TEST(TokenizerFirstOperandBlank, CountedInTheFirstOperandFieldOnly) {
    const std::int16_t none_seen = LineFields::NO_TEXT;
    const std::vector<std::pair<std::string, std::int16_t>> cases = {
        {"COUNT   DB      5", 2},
        {" LIA 1 + 2 3", 1},
        {" JP (X) ", 3},
        {"LOOP1   DECA", none_seen},
        {"SIZE EQU 1 0", 1},
        {"SIZE    EQU     10", none_seen},
        {" DB 'A B'", none_seen},
        {" DB 1, 2 3", none_seen},
        {" LIA 1 ; a b", 1},
        {" NOP", none_seen},
    };
    LineFields fields;
    for (const auto& [line, at] : cases) {
        SCOPED_TRACE(line);
        fields.clear();
        EXPECT_EQ(0, tokenize_line(line, fields));
        EXPECT_EQ(at, fields.first_operand_blank);
    }
}

}  // namespace

// Every byte value in each of the three places a character can stand: in
// the mnemonic, in an operand field and between quotes. A byte without a
// rule of its own is stored like a letter; the others split, end or fail
// the line as their rule says.
TEST(TokenizerLines, EveryByteInEveryPlace) {
    const std::string_view enders("$&+-");
    for (int value = 0; value < 256; ++value) {
        const char b = static_cast<char>(value);
        const std::string s(1, b);
        SCOPED_TRACE("byte " + std::to_string(value));
        const bool ends_text = b == '\0' || b == '\n';
        const bool blank = b == ' ' || b == '\t';
        const bool quote = b == '"' || b == '\'';
        const bool comment = b == '#' || b == ';';
        const bool ender = enders.find(b) != std::string_view::npos;

        // Within the mnemonic: "A" b "B". A ")" without "(" fails the line
        // once it is stored.
        TokenCase m{"A" + s + "B", none, {"A" + s + "B"}, none};
        if (ends_text) m.fields = {"A"};
        else if (blank) m.fields = {"A", "B"};
        else if (quote) m = {m.line, none, {"A", s + "B"}, none, 12};
        else if (comment) m = {m.line, none, {"A"}, s + "B"};
        else if (b == '(') m = {m.line, none, {"A", "(B"}, none, 12};
        else if (ender || b == ',') m.fields = {"A", s + "B"};
        else if (b == ')') m = {m.line, none, {"A)"}, none, 12};
        else if (b == ':') m = {m.line, "A", {"B"}, none};
        expect_tokens(m);

        // Within an operand field: "X A" b "B".
        TokenCase o{"X A" + s + "B", none, {"X", "A" + s + "B"}, none};
        if (ends_text) o.fields = {"X", "A"};
        else if (blank) o.fields = {"X", "AB"};
        else if (quote) o = {o.line, none, {"X", "A" + s + "B"}, none, 12};
        else if (comment) o = {o.line, none, {"X", "A"}, s + "B"};
        else if (b == '(') o.code = 12;
        else if (b == ',') o.fields = {"X", "A", ",B"};
        else if (b == ')') o = {o.line, none, {"X", "A)"}, none, 12};
        else if (b == ':') o = {o.line, none, {"X", "A"}, none, 9};
        expect_tokens(o);

        // Between quotes: "X 'A" b "B'". Only the quote that opened the
        // quotation closes it, and the end of the text leaves it open.
        TokenCase q{"X 'A" + s + "B'", none, {"X", "'A" + s + "B'"}, none};
        if (ends_text) q = {q.line, none, {"X", "'A"}, none, 12};
        else if (b == '\'') q.code = 12;
        expect_tokens(q);
    }
}
