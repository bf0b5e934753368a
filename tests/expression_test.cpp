// The expression evaluator in both passes: precedence and left-to-right
// grouping of the seven levels, the leading sign, "!" and suffixes, "&" as
// operator and as constant prefix, 16-bit wrapping, early ends that are not
// errors, the failure codes, undefined symbols (0 and type 14 in the first
// pass, 15 in the second) and deep nesting of parentheses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "symbols/expression.h"
#include "symbols/symbols.h"

namespace {

using kestrive::evaluate_expression;
using kestrive::EXPR_DEFINED;
using kestrive::EXPR_UNDEFINED;
using kestrive::ExprResult;
using kestrive::Status;
using kestrive::SymbolTable;

constexpr kestrive::Pass FIRST_PASS = kestrive::Pass::FIRST;
constexpr kestrive::Pass SECOND_PASS = kestrive::Pass::SECOND;

std::string pass_name(kestrive::Pass pass) { return pass == FIRST_PASS ? "1" : "2"; }

// The symbols every case may use; UNDEF and Loop are never defined.
SymbolTable make_symbols() {
    SymbolTable t;
    EXPECT_EQ(kestrive::define_symbol(t, "A", 243), 0);  // 11110011b
    EXPECT_EQ(kestrive::define_symbol(t, "H10", 15), 0);
    EXPECT_EQ(kestrive::define_symbol(t, "loop", 1), 0);
    EXPECT_EQ(kestrive::define_symbol(t, "LOOP", 2), 0);
    EXPECT_EQ(kestrive::define_symbol(t, "ABCDEFGHIJKLMNOP", 7), 0);
    EXPECT_EQ(kestrive::define_symbol(t, "@_X9", 9), 0);
    return t;
}

// What a failed evaluation must leave in the result's type.
constexpr auto UNTOUCHED = static_cast<kestrive::ExprType>(99);

struct PassOutcome {
    Status code;
    std::uint16_t value;
    kestrive::ExprType type;
};

struct ExprCase {
    std::string text;
    PassOutcome first, second;
};

// Defined everywhere: the same value, defined, in both passes.
ExprCase same(std::string text, std::uint16_t v) {
    return {std::move(text), {0, v, EXPR_DEFINED}, {0, v, EXPR_DEFINED}};
}
// The same failure in both passes.
ExprCase err(std::string text, Status code) { return {std::move(text), {code, 0, UNTOUCHED}, {code, 0, UNTOUCHED}}; }
// Uses an undefined symbol: its value, undefined, first, then error 15.
ExprCase undef(std::string text, std::uint16_t v) {
    return {std::move(text), {0, v, EXPR_UNDEFINED}, {15, 0, UNTOUCHED}};
}

void run_cases(const std::vector<ExprCase>& cases) {
    const SymbolTable symbols = make_symbols();
    for (const auto& c : cases) {
        for (kestrive::Pass pass : {FIRST_PASS, SECOND_PASS}) {
            const PassOutcome& want = pass == FIRST_PASS ? c.first : c.second;
            SCOPED_TRACE("text \"" + c.text + "\" pass " + pass_name(pass));
            ExprResult r;
            r.value = 0xBEEF;
            r.type = UNTOUCHED;
            EXPECT_EQ(evaluate_expression(c.text, pass, symbols, r), want.code);
            if (want.code == 0) {
                EXPECT_EQ(r.value, want.value);
                EXPECT_EQ(r.type, want.type);
            } else {
                EXPECT_EQ(r.value, 0xBEEF) << "nothing may be delivered on failure";
                EXPECT_EQ(r.type, UNTOUCHED);
            }
        }
    }
}

TEST(ExpressionEval, PrecedenceAndGrouping) {
    run_cases({
        same("-2*3", 65530),
        same("1+2<<3", 24),
        same("6&3=2", 1),
        same("&H1234.H+1", 19),
        same("10/3%2", 1),
        same("'A'+1", 66),
        same("2+3*4", 14),
        same("2*3+4", 10),
        same("1<<2+1", 8),
        same("2*3<<1", 12),
        // Shifts bind tighter than the bitwise operators.
        same("1|1<<4", 17),
        // The three bitwise operators share one level.
        same("6^3&1", 1),
        same("1|2^3", 0),
        // Comparison is the loosest.
        same("2=2|4", 0),
        // Left to right within a level.
        same("8-2-1", 5),
        same("100/10/5", 2),
        same("2*3%4", 2),
        same("3<2<1", 1),
        same("1<2<3", 1),
        same("((1+2)*(3+4))", 21),
        same("2*(3+4)", 14),
    });
}

TEST(ExpressionEval, Comparisons) {
    run_cases({
        same("3=3", 1),  same("3=4", 0),  same("3=>3", 1), same("2=>3", 0), same("3=<3", 1),
        same("4=<3", 0), same("3>=3", 1), same("2>=3", 0), same("3><4", 1), same("3><3", 0),
        same("4>3", 1),  same("3>3", 0),  same("3<=3", 1), same("4<=3", 0), same("3<>4", 1),
        same("3<>3", 0), same("2<3", 1),  same("3<3", 0),
        // Unsigned: -1 is 65535.
        same("65535>1", 1), same("-1>1", 1), same("-5<3", 0),
        err("1==1", 9), err("1<", 9), err("1=<", 9),
    });
}

TEST(ExpressionEval, SignNotAndSuffixes) {
    run_cases({
        same("-5", 65531),
        same("+5", 5),
        same("-0", 0),
        same("-(2)", 65534),
        // The sign is a leading 0, so only the first term is negated.
        same("-1/2", 0),
        err("3*-5", 9),
        err("-", 9),
        err("+", 9),
        same("!0", 1),
        same("!7", 0),
        same("!(2=2)", 0),
        same("!0+1", 2),
        err("!!0", 9),
        // The suffix applies before "!".
        same("!5.H", 1),
        same("!&H100.L", 1),
        same("0.N", 65535),
        same("(&H1234+1).L", 53),
        same("&H1234.h", 18),
        same("&H1234.l", 52),
        same("&H1234.n", 0xEDCB),
        same("&H1234.N+1", 0xEDCC),
        same("A.L", 243),
        same("'AB'.H", 65),
        err("5.", 9),
        err("5.X", 9),
        err("(5).", 9),
    });
}

TEST(ExpressionEval, WrappingShiftsAndDivision) {
    run_cases({
        same("65535+1", 0),
        same("0-1", 65535),
        same("256*256", 0),
        same("255*257", 65535),
        same("300*300", 24464),
        same("65535/2", 32767),
        same("65535%256", 255),
        same("1<<15", 32768),
        same("1<<16", 0),
        same("3<<31", 0),
        same("1<<32", 1),
        same("1<<33", 2),
        same("32768>>15", 1),
        same("65535>>16", 0),
        same("65535>>32", 65535),
        err("7/0", 23),
        err("7%0", 23),
        err("7/(1-1)", 23),
    });
}

TEST(ExpressionEval, AtomsConstantsAndSymbols) {
    run_cases({
        // "&" ends a begun atom, so a constant after the operator needs its own.
        same("A&H10", 3),
        same("A&&H10", 16),
        same("&H10&A", 16),
        same("&B101&&B110", 4),
        // Operators inside quotes belong to the atom.
        same("'&'", 38),
        same("'+'", 43),
        same("'('+1", 41),
        same("'A'+'B'", 131),
        same("' '", 32),
        err("'A", 9),
        err("'+", 9),
        // Blanks are not skipped.
        err("1 + 2", 9),
        // Names are exact and case-sensitive.
        same("loop+LOOP", 3),
        undef("Loop", 0),
        same("ABCDEFGHIJKLMNOP", 7),
        same("@_X9+1", 10),
        err("ABCDEFGHIJKLMNOPQ", 9),
        err("9X", 9),
        err("X$", 9),
        err("", 9),
        // Range and length of constants.
        same(std::string(254, '0') + "7", 7),
        err("65536", 18),
        err("1+65536", 18),
        err("&HFFFFF", 18),
        err(std::string(256, '0') + "1", 4),
    });
}

TEST(ExpressionEval, EarlyEndsAndStructuralErrors) {
    run_cases({
        // Evaluation stops where no operator follows; the rest is ignored.
        same("5)", 5),
        same("(5)6", 5),
        same("'A'B", 65),
        same("5.H.L", 0),
        same("1+2)*3", 3),
        // "(" directly after a complete operand.
        err("5(", 23),
        err("(1)(2)", 23),
        err("A(1)", 23),
        // A parenthesis not closed where its expression ends.
        err("(1.H2)", 12),
        err("(1", 12),
        err("((1)", 12),
        err("1+(2", 12),
        // Empty atoms.
        err("()", 9),
        err("5+", 9),
        err("5++3", 9),
        err("(", 9),
    });
}

TEST(ExpressionEval, UndefinedSymbols) {
    run_cases({
        undef("UNDEF", 0),
        undef("UNDEF+5", 5),
        undef("A+UNDEF", 243),
        undef("UNDEF*0+1", 1),
        undef("!UNDEF", 1),
        undef("UNDEF.N", 65535),
        // UNDEF counts as 0 before the pass decides, so both passes divide by 0.
        err("10/UNDEF", 23),
        err("UNDEF+65536", 18),
        err("UNDEF(", 23),
    });
}

TEST(ExpressionEval, TypeDoesNotCarryOver) {
    const SymbolTable symbols = make_symbols();
    ExprResult r;
    ASSERT_EQ(evaluate_expression("UNDEF", FIRST_PASS, symbols, r), 0);
    EXPECT_EQ(r.type, EXPR_UNDEFINED);
    ASSERT_EQ(evaluate_expression("A", FIRST_PASS, symbols, r), 0);
    EXPECT_EQ(r.type, EXPR_DEFINED);
    EXPECT_EQ(r.value, 243);
    // A failed second-pass evaluation leaves no trace in the next one.
    EXPECT_EQ(evaluate_expression("UNDEF", SECOND_PASS, symbols, r), 15);
    ASSERT_EQ(evaluate_expression("LOOP", SECOND_PASS, symbols, r), 0);
    EXPECT_EQ(r.value, 2);
    EXPECT_EQ(r.type, EXPR_DEFINED);
}

TEST(ExpressionEval, NestingAsDeepAsAnOperandAllows) {
    auto nest = [](std::size_t depth, const std::string& inner) {
        return std::string(depth, '(') + inner + std::string(depth, ')');
    };
    ASSERT_EQ(nest(127, "1").size(), 255u);
    run_cases({
        same(nest(127, "1"), 1),
        same(std::string(1, '-').append(nest(126, "2")), 65534),
        same(std::string(1, '!').append(nest(126, "0")), 1),
        same(nest(125, "1+2") + "*3", 9),
        // Every level open, nothing closed.
        err(std::string(254, '(') + "1", 12),
        err(std::string(255, '('), 9),
        err(nest(126, "1") + "(", 23),
    });
}

// What an operand of one atom gives (code, value, type, detail, the
// undefined name) must not differ from the same atom read as the first term
// of a sum, where every level takes part.
TEST(ExpressionEval, OneAtomAloneAndInASum) {
    const SymbolTable symbols = make_symbols();
    const std::vector<std::string> atoms = {"0",     "65535", "65536", "&H1F", "&B101", "$FF",  "0x10",
                                            "A",     "loop",  "UNDEF", "Loop", "9X",    "X$",   "A!B",
                                            "@_X9",  "ABCDEFGHIJKLMNOPQ",  std::string(250, '0') + "1"};
    for (const std::string& atom : atoms) {
        for (kestrive::Pass pass : {FIRST_PASS, SECOND_PASS}) {
            SCOPED_TRACE("atom \"" + atom.substr(0, 20) + "\" pass " + pass_name(pass));
            ExprResult alone{0xBEEF, UNTOUCHED};
            ExprResult summed{0xBEEF, UNTOUCHED};
            kestrive::ExprDiagnosis alone_why;
            kestrive::ExprDiagnosis summed_why;
            const Status alone_code = evaluate_expression(atom, pass, symbols, alone, &alone_why);
            const Status summed_code = evaluate_expression(atom + "+0", pass, symbols, summed, &summed_why);
            EXPECT_EQ(alone_code, summed_code);
            EXPECT_EQ(alone.value, summed.value);
            EXPECT_EQ(alone.type, summed.type);
            EXPECT_EQ(alone_why.detail, summed_why.detail);
            EXPECT_EQ(alone_why.undefined_name, summed_why.undefined_name);
        }
    }
}

}  // namespace

namespace {

struct DiagnosisCase {
    std::string text;
    kestrive::Pass pass;
    Status code;
    std::string detail;     // empty after a success
    std::string undefined;  // the first name not found, "" when none was
};

// What a failure names, and which failure is found first: the pieces are
// read left to right, and an operation is carried out as soon as the
// operator after its right operand binds no tighter.
TEST(ExpressionEval, DiagnosisNamesTheFirstFailingPiece) {
    const SymbolTable symbols = make_symbols();
    const std::vector<DiagnosisCase> cases = {
        {"", FIRST_PASS, 9, "the operand is missing", ""},
        {std::string(257, '1'), FIRST_PASS, 4, "the operand is longer than 256 characters", ""},
        {"5+", FIRST_PASS, 9, "a value is missing in '5+'", ""},
        {"UNDEF+", FIRST_PASS, 9, "a value is missing in 'UNDEF+'", "UNDEF"},
        {"UNDEF+65536", FIRST_PASS, 18, "'65536' is above 65535", "UNDEF"},
        {"65536+1", FIRST_PASS, 18, "'65536' is above 65535", ""},
        {"1+9X", FIRST_PASS, 9, "'9X' is neither a constant nor a symbol name", ""},
        {"X$+1", FIRST_PASS, 9, "'X$' is neither a constant nor a symbol name", ""},
        {"ABCDEFGHIJKLMNOPQ", FIRST_PASS, 9, "'ABCDEFGHIJKLMNOPQ' is neither a constant nor a symbol name", ""},
        {"5.X", FIRST_PASS, 9, "no suffix .N, .H or .L after the value in '5.X'", ""},
        {"1+2/0", FIRST_PASS, 23, "division by zero in '1+2/0'", ""},
        // The operand is quoted as written, without the 0 read before a sign.
        {"-4/0", FIRST_PASS, 23, "division by zero in '-4/0'", ""},
        {"+1.Q", FIRST_PASS, 9, "no suffix .N, .H or .L after the value in '+1.Q'", ""},
        {"5(", FIRST_PASS, 23, "'(' right after a value in '5('", ""},
        {"(1", FIRST_PASS, 12, "'(' without its ')' in '(1'", ""},
        // The division is done before the "(" or the missing ")" is seen,
        // the suffix is read before the division.
        {"1/0(", FIRST_PASS, 23, "division by zero in '1/0('", ""},
        {"2+1/0(", FIRST_PASS, 23, "division by zero in '2+1/0('", ""},
        {"(1/0", FIRST_PASS, 23, "division by zero in '(1/0'", ""},
        {"1.X/0", FIRST_PASS, 9, "no suffix .N, .H or .L after the value in '1.X/0'", ""},
        // An undefined name fails only once the whole text has been read.
        {"UNDEF", SECOND_PASS, 15, "'UNDEF' is not defined", "UNDEF"},
        {"UNDEF.H", SECOND_PASS, 15, "'UNDEF' is not defined", "UNDEF"},
        {"A+UNDEF", SECOND_PASS, 15, "'UNDEF' is not defined", "UNDEF"},
        {"UNDEF+Loop", SECOND_PASS, 15, "'UNDEF' is not defined", "UNDEF"},
        {"-UNDEF", SECOND_PASS, 15, "'UNDEF' is not defined", "UNDEF"},
        {"A*(1+Loop)", SECOND_PASS, 15, "'Loop' is not defined", "Loop"},
        {"UNDEF/0", SECOND_PASS, 23, "division by zero in 'UNDEF/0'", "UNDEF"},
        {"UNDEF.H", FIRST_PASS, 0, "", "UNDEF"},
        {"A+Loop*UNDEF", FIRST_PASS, 0, "", "Loop"},
        // What is not read is not looked up.
        {"'A'B+UNDEF", SECOND_PASS, 0, "", ""},
        {"A)+UNDEF", SECOND_PASS, 0, "", ""},
        {std::string("A\0+UNDEF", 8), SECOND_PASS, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\" pass " + pass_name(c.pass));
        ExprResult r;
        kestrive::ExprDiagnosis why;
        why.detail = "left over";
        why.undefined_name = "left over";
        EXPECT_EQ(evaluate_expression(c.text, c.pass, symbols, r, &why), c.code);
        EXPECT_EQ(why.detail, c.detail);
        EXPECT_EQ(why.undefined_name, c.undefined);
    }
}

// Operators of every level waiting at once, with and without parentheses,
// and zero bytes right after the first atom.
TEST(ExpressionEval, PendingOperatorsOfEveryLevel) {
    // Each level binds tighter than the one before it, so nothing is carried
    // out before the end: 1*3=3, 1+3=4, 1<<4=16, 0|16=16, 16=16.
    run_cases({
        same("16=0|1<<1+1*3", 1),
        same("2*2+4<<1|1=17", 1),
        same("2*2+4<<1|1=16", 0),
        same("1+2*3<<1+1", 28),
        same("1+2*3-4*5/2", 65533),
        same("1<<2<<1+1", 16),
        same("ABCDEFGHIJKLMNOP+1", 8),
        err("ABCDEFGHIJKLMNOPQ+1", 9),
        same("'&'&A", 34),
        same(std::string("5\0+1", 4), 5),
        undef(std::string("UNDEF\0", 6), 0),
        err(std::string("'\0'", 3), 9),
    });

    // Levels opened in turn by parentheses, the deepest read first:
    // 1 op1 (1 op2 (... (1) ...)), with op cycling through the five levels.
    const std::vector<std::string> ops = {"=", "|", "<<", "+", "*"};
    std::string text;
    std::size_t depth = 0;
    while (text.size() + 1 + depth + ops[depth % ops.size()].size() + 2 + 1 <= 256) {
        text += "1" + ops[depth % ops.size()] + "(";
        ++depth;
    }
    text += "1" + std::string(depth, ')');
    ASSERT_LE(text.size(), 256u);
    ASSERT_GT(depth, 50u);
    std::uint16_t want = 1;
    for (std::size_t i = depth; i-- > 0;) {
        switch (i % ops.size()) {
        case 0: want = want == 1 ? 1 : 0; break;
        case 1: want = 1 | want; break;
        case 2: want = static_cast<std::uint16_t>((1u << (want % 32u)) & 0xFFFFu); break;
        case 3: want = static_cast<std::uint16_t>(1 + want); break;
        case 4: break;  // 1 * want
        }
    }
    run_cases({same(text, want)});
}

}  // namespace
