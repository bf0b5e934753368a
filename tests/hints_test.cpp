// The hints for an unknown mnemonic: the edit distance behind the
// suggested names, which names are suggested and in what order, and when a
// line reads as a label that lacks its colon.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "source/tokenizer.h"
#include "statements/hints.h"

namespace {

using kestrive::edit_distance;
using kestrive::suggested_names;

TEST(EditDistance, EachKindOfEditCountsOne) {
    struct Case {
        std::string_view a;
        std::string_view b;
        std::size_t distance;
    };
    for (const Case& c : {
             Case{"", "", 0},
             Case{"", "LIA", 3},          // three insertions
             Case{"LIA", "LIA", 0},
             Case{"LDIA", "LIA", 1},      // a deletion
             Case{"LIB", "LIA", 1},       // a substitution
             Case{"LAI", "LIA", 1},       // a swap of neighbours
             Case{"ABCD", "BADC", 2},     // two swaps
             Case{"ALI", "LIA", 2},       // not two overlapping swaps: a deletion and an insertion
             Case{"CA", "ABC", 3},        // a swapped pair is not edited again
             Case{"KITTEN", "SITTING", 3},
             Case{"NOPQRS", "NOPW", 3},
             Case{"lia", "LIA", 3},       // bytes as they are: the caller folds the case
         }) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(c.distance, edit_distance(c.a, c.b));
        EXPECT_EQ(c.distance, edit_distance(c.b, c.a));
    }
}

// Nearest first; at the same distance the names with the unknown name's
// first letter, then the alphabet; at most three; nothing further than two
// edits, nor a name whose every character would change.
TEST(SuggestedNames, NearestFirstThenFirstLetterThenAlphabet) {
    struct Case {
        std::string_view name;
        std::vector<std::string_view> names;
    };
    for (const Case& c : {
             Case{"LDIA", {"LIA", "ADIA", "LDD"}},   // LIA and ADIA at 1, the L first; LDD the first L name at 2
             Case{"NOP", {"NOPT", "NOPW", "POP"}},   // three at 1, more at 2 left out
             Case{"JRNZ", {"JPNZ", "JRNZM", "JRNZP"}},
             Case{"LAI", {"LIA", "LII", "LDD"}},     // the swap is one edit
             Case{"XYZ", {"DY", "DYS", "IY"}},
             Case{"LOOP1", {"LOOP"}},
             Case{"INCLUD", {"INCLUDE", "INCL"}},    // a pseudo-instruction and an instruction
             Case{"ENDF", {"ENDIF"}},                // a directive
             Case{"X", {"DX", "IX", "DXL"}},
             Case{"QZ", {"EQU", "JPZ"}},             // DB, SC and every other two-letter name would change whole
             Case{"COUNT", {}},
             Case{"NOPQRS", {}},                     // NOPT and NOPW are three edits away
             Case{"", {}},
         }) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(c.names, suggested_names(c.name));
    }
}

// The whole text after the detail, from the tokenized line.
TEST(UnknownMnemonicHints, LabelColonThenNames) {
    struct Case {
        std::string line;
        std::string hints;
    };
    for (const Case& c : {
             Case{"LOOP1   DECA", "; a label needs a colon: 'LOOP1:'; did you mean LOOP?"},
             Case{"COUNT   DB      5", "; a label needs a colon: 'COUNT:'"},       // the word ends at the blank
             Case{"COUNT   DB,5", "; a label needs a colon: 'COUNT:'"},          // or at the comma
             Case{"COUNT   lia 5", "; a label needs a colon: 'COUNT:'"},         // in any letter case
             Case{"count   ORG $4000", "; a label needs a colon: 'count:'"},     // the name as written
             Case{"JRNZ    LOOP", "; a label needs a colon: 'JRNZ:'; did you mean JPNZ, JRNZM or JRNZP?"},
             Case{"COUNT   DBX 5", ""},                                          // DBX is no name
             Case{"COUNT   (DB)", ""},                                           // nor is an empty word
             Case{"COUNT", ""},
             Case{"X:      LOOP1   DECA", "; did you mean LOOP?"},               // the line has its label
             Case{"1ABC    DECA", ""},                                           // no valid label
             Case{"ABCDEFGHIJKLMNOPQ DECA", ""},                                 // 17 characters
             Case{"NOP", "; did you mean NOPT, NOPW or POP?"},
         }) {
        SCOPED_TRACE(c.line);
        kestrive::LineFields fields;
        ASSERT_EQ(0, kestrive::tokenize_line(c.line, fields));
        EXPECT_EQ(c.hints, kestrive::unknown_mnemonic_hints(fields));
    }
}

}  // namespace
