// The symbol table: name checks, definition order and duplicates, exact
// lookups, and the two steps that turn NAME=VALUE command-line definitions
// into symbols (constants before the first pass, aliases bound by EQU).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/options.h"
#include "symbols/symbols.h"

namespace {

using kestrive::bind_set_aliases;
using kestrive::define_set_constants;
using kestrive::define_symbol;
using kestrive::lookup_symbol;
using kestrive::Status;
using kestrive::SymbolTable;
using kestrive::validate_name;

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
using Defs = std::vector<std::pair<std::string, std::string>>;

Entries entries_of(const SymbolTable& t) {
    Entries out;
    for (const auto& e : t.entries()) out.emplace_back(e.name, e.value);
    return out;
}

TEST(SymbolNames, Validate) {
    struct Case {
        std::string name;
        Status code;
    };
    const std::vector<Case> cases = {
        {"", 9},
        {"A", 0},
        {"_", 0},
        {"@", 0},
        {"@_X9", 0},
        {"loop", 0},
        {"Zz09", 0},
        {"ABCDEFGHIJKLMNOP", 0},
        {"ABCDEFGHIJKLMNOPQ", 4},
        // Length is tested before the characters.
        {"1BCDEFGHIJKLMNOPQ", 4},
        {"A.CDEFGHIJKLMNOPQ", 4},
        {"9X", 14},
        {"9", 14},
        {"X.Y", 14},
        {"A-B", 14},
        {"A B", 14},
        {"a$", 14},
        {"A:", 14},
        {"\xC1", 14},
        {"A\xE9", 14},
        {std::string("A\0", 2), 14},
        {"ABCDEFGHIJKLMNO$", 14},
        {"1BCDEFGHIJKLMNOP", 14},
        {"ABCDEFGHIJKLMNO9", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(validate_name(c.name), c.code) << "name \"" << c.name << "\"";
}

TEST(SymbolTableOps, DefineKeepsOrderAndRefusesDuplicates) {
    SymbolTable t;
    EXPECT_EQ(define_symbol(t, "ZETA", 3), 0);
    EXPECT_EQ(define_symbol(t, "alpha", 1), 0);
    EXPECT_EQ(define_symbol(t, "LOOP", 0x4010), 0);
    EXPECT_EQ(define_symbol(t, "loop", 0x4020), 0);  // another symbol: case counts
    EXPECT_EQ(define_symbol(t, "LOOP", 7), 13);
    EXPECT_EQ(define_symbol(t, "ZETA", 3), 13);  // even with the same value
    EXPECT_EQ(define_symbol(t, "Mid", 65535), 0);
    EXPECT_EQ(entries_of(t), (Entries{{"ZETA", 3}, {"alpha", 1}, {"LOOP", 0x4010}, {"loop", 0x4020}, {"Mid", 65535}}));
    EXPECT_EQ(t.size(), 5);
}

TEST(SymbolTableOps, LookupIsExact) {
    SymbolTable t;
    ASSERT_EQ(define_symbol(t, "LOOP", 0x4010), 0);
    ASSERT_EQ(define_symbol(t, "loop", 0x4020), 0);
    ASSERT_EQ(define_symbol(t, "L", 5), 0);
    struct Case {
        std::string name;
        Status code;
        std::uint16_t value;
    };
    const std::vector<Case> cases = {
        {"LOOP", 0, 0x4010}, {"loop", 0, 0x4020}, {"L", 0, 5},   {"Loop", 15, 0},
        {"LOOPS", 15, 0},    {"LOO", 15, 0},      {"", 15, 0}, {"LOOP ", 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        std::uint16_t value = 0xBEEF;
        EXPECT_EQ(lookup_symbol(t, c.name, value), c.code);
        EXPECT_EQ(value, c.code == 0 ? c.value : 0xBEEF);
    }
}

// A name is looked up as a view into the text around it, as the tokenizer
// and the expression evaluator hand it over: the bytes after the view are
// never part of the name, whatever its length.
TEST(SymbolTableOps, NameIsTheViewNotTheTextAfterIt) {
    SymbolTable t;
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t n = 1; n <= 16; ++n)
        ASSERT_EQ(define_symbol(t, std::string(text, 0, n), static_cast<std::uint16_t>(n)), 0);
    for (std::size_t n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        std::uint16_t value = 0;
        EXPECT_EQ(lookup_symbol(t, std::string_view(text).substr(0, n), value), 0);
        EXPECT_EQ(value, n);
        // The same letters one place further on are another name.
        EXPECT_EQ(lookup_symbol(t, std::string_view(text).substr(1, n), value), 15);
        EXPECT_EQ(define_symbol(t, std::string_view(text).substr(0, n), 99), 13);
    }
    EXPECT_EQ(t.size(), 16u);
}

// Enough symbols to cross several storage blocks and index growths: every
// one keeps its place and value, names that differ only in their last
// byte or in length stay apart, and a cleared table starts empty.
TEST(SymbolTableOps, ManySymbolsKeepOrderAndLookups) {
    constexpr std::size_t COUNT = 70000;
    // Names of 2 to 16 characters, all different: "N" and a base-36 number,
    // padded with '_' to a length that cycles through 1..16.
    auto name_of = [](std::size_t i) {
        std::string digits;
        for (std::size_t n = i; digits.empty() || n != 0; n /= 36) digits += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36];
        std::string name = "N" + digits;
        const std::size_t length = 1 + i % 16;
        while (name.size() < length) name += '_';
        return name;
    };
    SymbolTable t;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (std::size_t i = 0; i < COUNT; ++i) {
            ASSERT_EQ(define_symbol(t, name_of(i), static_cast<std::uint16_t>(i * 7)), 0) << name_of(i);
        }
        ASSERT_EQ(t.size(), COUNT);
        std::size_t i = 0;
        for (const auto& e : t.entries()) {
            ASSERT_EQ(e.name, name_of(i));
            ASSERT_EQ(e.value, static_cast<std::uint16_t>(i * 7));
            ++i;
        }
        EXPECT_EQ(i, COUNT);
        for (std::size_t k = 0; k < COUNT; k += 997) {
            std::uint16_t value = 0;
            EXPECT_EQ(lookup_symbol(t, name_of(k), value), 0);
            EXPECT_EQ(value, static_cast<std::uint16_t>(k * 7));
            EXPECT_EQ(define_symbol(t, name_of(k), 1), 13);
            // One character more or less, or the last one changed, is another name.
            std::string other = name_of(k);
            other.back() = other.back() == 'x' ? 'y' : 'x';
            EXPECT_EQ(lookup_symbol(t, other, value), 15) << other;
            if (name_of(k).size() < 16) {
                EXPECT_EQ(lookup_symbol(t, name_of(k) + "_", value), 15);
            }
        }
        EXPECT_EQ(t.size(), COUNT);
        t.clear();
        EXPECT_EQ(t.size(), 0u);
        EXPECT_TRUE(t.entries().empty());
        std::uint16_t value = 0;
        EXPECT_EQ(lookup_symbol(t, name_of(0), value), 15);
    }
}

// A name longer than a slot holds is never stored, and never found.
TEST(SymbolTableOps, NameLongerThanSixteenIsRefused) {
    SymbolTable t;
    EXPECT_EQ(define_symbol(t, "ABCDEFGHIJKLMNOP", 1), 0);
    EXPECT_EQ(define_symbol(t, "ABCDEFGHIJKLMNOPQ", 2), 16);
    std::uint16_t value = 0;
    EXPECT_EQ(lookup_symbol(t, "ABCDEFGHIJKLMNOPQ", value), 15);
    EXPECT_EQ(entries_of(t), (Entries{{"ABCDEFGHIJKLMNOP", 1}}));
}

// The given NAME=VALUE definitions, a table for their symbols, and the
// console captured.
struct SetFixture {
    kestrive::Options options;
    SymbolTable symbols;
    kestrive::Diagnostics diagnostics;
    std::ostringstream console;

    explicit SetFixture(const Defs& defs) {
        for (std::size_t i = 0; i < defs.size(); ++i) {
            options.set_definitions[i].name = defs[i].first;
            options.set_definitions[i].value_text = defs[i].second;
        }
        options.set_definition_count = static_cast<std::uint16_t>(defs.size());
    }
    Status define_constants() { return define_set_constants(options, symbols, diagnostics, console); }
    Status bind_aliases(std::string_view label, std::uint16_t value) {
        return bind_set_aliases(options, symbols, diagnostics, label, value);
    }
};

TEST(SetDefinitions, ConstantsAndNameChecks) {
    struct Case {
        Defs defs;
        Status code;
        Entries defined;
    };
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{{"N", "5"}}, 0, {{"N", 5}}},
        {{{"N", "$4000"}}, 0, {{"N", 16384}}},
        {{{"N", "$0FF"}}, 0, {{"N", 255}}},  // how the command line hands over 0xFF
        {{{"N", "'A'"}}, 0, {{"N", 65}}},
        {{{"N", "&B101"}}, 0, {{"N", 5}}},
        {{{"B", "2"}, {"A", "1"}, {"C", "65535"}}, 0, {{"B", 2}, {"A", 1}, {"C", 65535}}},
        // A symbol name as the value defines nothing yet.
        {{{"N", "BASE"}}, 0, {}},
        {{{"1X", "BASE"}}, 0, {}},
        {{{"N", "BASE"}, {"M", "7"}}, 0, {{"M", 7}}},
        // Neither a constant nor a name.
        {{{"N", "1X"}}, 14, {}},
        {{{"N", ""}}, 9, {}},
        {{{"N", "-1"}}, 14, {}},
        {{{"N", "70000"}}, 14, {}},
        {{{"N", "&H10000"}}, 14, {}},
        {{{"N", "X.Y"}}, 14, {}},
        // A constant for an invalid name.
        {{{"1X", "5"}}, 14, {}},
        {{{"N.", "5"}}, 14, {}},
        // The first failure stops the walk: later definitions are not made.
        {{{"A", "1"}, {"1X", "5"}, {"C", "3"}}, 14, {{"A", 1}}},
        {{{"A", "1"}, {"N", "1X"}, {"C", "3"}}, 14, {{"A", 1}}},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& d : c.defs) trace += d.first + "=" + d.second + " ";
        SCOPED_TRACE("definitions: " + trace);
        SetFixture f(c.defs);
        EXPECT_EQ(f.define_constants(), c.code);
        EXPECT_EQ(f.console.str(), c.code == 0 ? "" : "Invalid /SET name.\n");
        EXPECT_EQ(entries_of(f.symbols), c.defined);
    }
}

TEST(SetDefinitions, ConstantForDefinedNameFails) {
    SetFixture f(Defs{{"N", "5"}});
    ASSERT_EQ(define_symbol(f.symbols, "N", 9), 0);
    EXPECT_EQ(f.define_constants(), 13);
    EXPECT_EQ(f.console.str(), "Invalid /SET name.\n");
    EXPECT_EQ(entries_of(f.symbols), (Entries{{"N", 9}}));
}

TEST(SetAliases, BindInCommandLineOrder) {
    struct Case {
        Defs defs;
        std::string label;
        std::uint16_t value;
        Status code;
        Entries defined;
    };
    const std::vector<Case> cases = {
        {{}, "BASE", 5, 0, {}},
        {{{"N", "BASE"}}, "BASE", 16384, 0, {{"N", 16384}}},
        // Every alias of the label, in command-line order; others untouched.
        {{{"N", "BASE"}, {"O", "OTHER"}, {"M", "BASE"}}, "BASE", 3, 0, {{"N", 3}, {"M", 3}}},
        // The label is a command-line name: the line must define nothing.
        {{{"N", "BASE"}}, "N", 3, 1, {}},
        {{{"N", "5"}}, "N", 7, 1, {}},
        // Names are compared exactly.
        {{{"N", "base"}}, "BASE", 3, 0, {}},
        {{{"N", "BASE"}}, "BASEX", 3, 0, {}},
        // The alias name is not checked on this path.
        {{{"1X", "BASE"}}, "BASE", 5, 0, {{"1X", 5}}},
        // A name match does not stop the walk: later aliases still bind.
        {{{"BASE", "OTHER"}, {"N", "BASE"}}, "BASE", 1, 1, {{"N", 1}}},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& d : c.defs) trace += d.first + "=" + d.second + " ";
        SCOPED_TRACE("definitions: " + trace + "label " + c.label);
        SetFixture f(c.defs);
        EXPECT_EQ(f.bind_aliases(c.label, c.value), c.code);
        EXPECT_EQ(entries_of(f.symbols), c.defined);
        EXPECT_EQ(f.console.str(), "");
    }
}

TEST(SetAliases, FailedDefinitionEndsTheWalk) {
    SetFixture f(Defs{{"N", "BASE"}, {"M", "BASE"}});
    ASSERT_EQ(define_symbol(f.symbols, "N", 9), 0);
    EXPECT_EQ(f.bind_aliases("BASE", 3), 13);
    EXPECT_EQ(entries_of(f.symbols), (Entries{{"N", 9}}));
}

TEST(SetAliases, ConstantsThenAliasesThenSymbol) {
    // The whole path of N=5 M=BASE: the constant before the first pass, the
    // alias when "BASE EQU 16384" binds, then the caller defines BASE.
    SetFixture f(Defs{{"N", "5"}, {"M", "BASE"}});
    ASSERT_EQ(f.define_constants(), 0);
    ASSERT_EQ(f.bind_aliases("BASE", 16384), 0);
    ASSERT_EQ(define_symbol(f.symbols, "BASE", 16384), 0);
    // "N EQU 7" in the source is skipped: N is a command-line name.
    EXPECT_EQ(f.bind_aliases("N", 7), 1);
    EXPECT_EQ(entries_of(f.symbols), (Entries{{"N", 5}, {"M", 16384}, {"BASE", 16384}}));
    EXPECT_EQ(f.console.str(), "");
}

}  // namespace

namespace {

// An operand of the current line: a failure leaves its detail with the
// diagnostics, a success hands over the first name not found, and nothing
// of one operand carries over to the next.
TEST(OperandEvaluation, FailuresRaisedAndUndefinedHandedOver) {
    constexpr kestrive::Pass FIRST = kestrive::Pass::FIRST;
    constexpr kestrive::Pass SECOND = kestrive::Pass::SECOND;
    struct Step {
        std::string text;
        kestrive::Pass pass;
        Status code;
        std::string detail;     // raised with a failure
        std::string undefined;  // handed over after a success
        std::uint16_t value;
    };
    const std::vector<Step> steps = {
        {"KNOWN+UNDEF+2", FIRST, 0, "", "UNDEF", 7},
        {"KNOWN", FIRST, 0, "", "", 5},
        {"UNDEF", FIRST, 0, "", "UNDEF", 0},
        {"7/0", FIRST, 23, "division by zero in '7/0'", "", 0},
        {"KNOWN*2", SECOND, 0, "", "", 10},
        {"UNDEF", SECOND, 15, "'UNDEF' is not defined", "", 0},
        {"KNOWN", SECOND, 0, "", "", 5},
    };
    SymbolTable symbols;
    kestrive::Diagnostics diagnostics;
    ASSERT_EQ(define_symbol(symbols, "KNOWN", 5), 0);
    for (const Step& s : steps) {
        SCOPED_TRACE("operand \"" + s.text + "\" pass " + (s.pass == FIRST ? "1" : "2"));
        diagnostics.clear();
        kestrive::ExprResult result;
        std::string undefined = "left over";
        EXPECT_EQ(kestrive::evaluate_operand(symbols, s.pass, diagnostics, s.text, result, &undefined), s.code);
        EXPECT_EQ(diagnostics.detail(), s.detail);
        if (s.code == 0) {
            EXPECT_EQ(undefined, s.undefined);
            EXPECT_EQ(result.value, s.value);
        } else {
            EXPECT_EQ(undefined, "left over") << "nothing is handed over after a failure";
        }
    }
}

}  // namespace
