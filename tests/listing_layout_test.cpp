// The columns of a listing entry, checked with texts of every length class
// a line writer may treat apart: labels, operands and comments from empty
// to long, byte fields from one to nine bytes with their continuation
// lines, line numbers on both sides of five digits, and lines at the length
// limit with a hundred operand fields, in numbers that fill the listing's
// buffer many times. Every expected line is built here from the layout
// rules, in the plain and the tab layout and as the console shows a failing
// line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "statements/opcodes.h"
#include "support/run_program.h"

namespace {

using namespace kestrive::testing;

// "%05d:%04X  ": line number and address, then the two blanks before the
// byte field.
std::string head(unsigned line, unsigned address) { return format("%05u:%04X  ", line, address); }

// An operand of exactly n characters (n >= 1) that adds up to a small value.
std::string operand_of_length(std::size_t n) {
    std::string text = n % 2 == 1 ? "1" : "10";
    while (text.size() < n) text += "+1";
    return text;
}

enum class Layout { PLAIN, TAB, CONSOLE };

struct Listed {
    std::string listing;
    std::string console;
};

Listed assemble(const std::string& source, Layout layout, const std::string& name = "lay.asm") {
    TempDir dir;
    write_file(dir.path() / name, source);
    std::vector<std::string> args = {name};
    if (layout == Layout::TAB) args.push_back("/tab");
    const RunResult run = run_kestrive(dir.path(), args);
    EXPECT_EQ(run.status, 0) << run.console;
    const std::string base = name.substr(0, name.rfind('.'));
    return {read_file(dir.path() / (base + ".lst")), run.console};
}


// EQU lines with labels of 1 to 16 characters, operands of 1 to 40 and
// comments of 0 to 120: the label field padded to 13 (tab layout: a tab
// when label and colon are shorter than 8), the mnemonic field to 8, the
// comment at column 30 of the mnemonic field (tab layout: 4 - w/8 tabs up
// to a width of 31). The console shows a failing line the plain way, with
// one blank less before the label and the comment right after the operand.
TEST(ListingLayout, LabelOperandAndCommentLengths) {
    struct Row {
        std::size_t label, operand, comment;  // comment: characters after ';'
        bool has_comment;
    };
    const std::vector<Row> rows = {
        {1, 1, 0, true},   {2, 2, 1, true},    {3, 3, 2, true},    {4, 4, 3, true},    {5, 5, 6, true},
        {6, 6, 7, true},   {7, 7, 8, true},    {8, 8, 14, true},   {9, 9, 15, true},   {10, 15, 16, true},
        {11, 16, 30, true}, {12, 17, 31, true}, {13, 21, 32, true}, {14, 22, 33, true}, {15, 23, 60, true},
        {16, 24, 120, true}, {1, 31, 5, true},  {2, 32, 5, true},   {3, 33, 5, true},   {4, 40, 5, true},
        {5, 3, 0, false},  {16, 40, 0, false},
    };
    // A distinct name of the wanted length: a letter for the row, then Qs.
    auto label_of = [&](std::size_t i) { return static_cast<char>('A' + i) + std::string(rows[i].label - 1, 'Q'); };
    auto line_of = [&](std::size_t i) {
        const Row& r = rows[i];
        std::string line = label_of(i) + "  EQU   " + operand_of_length(r.operand);
        if (r.has_comment) line += "   ;" + std::string(r.comment, 'c');
        return line;
    };
    auto expected_entry = [&](std::size_t i, unsigned line_number, Layout layout) {
        const Row& r = rows[i];
        const std::string label = label_of(i);
        const std::string op = operand_of_length(r.operand);
        const std::size_t w = 8 + op.size();
        std::string expected = head(line_number, 0x4000);
        if (layout == Layout::TAB) {
            expected += "\t\t\t" + label + ":";
            if (label.size() + 1 < 8) expected += "\t";
            expected += "EQU\t" + op;
            if (r.has_comment && w <= 31) expected += std::string(4 - w / 8, '\t');
        } else {
            expected += std::string(layout == Layout::PLAIN ? 17 : 16, ' ');
            expected += label + ":" + std::string(label.size() + 1 < 13 ? 12 - label.size() : 0, ' ');
            expected += "EQU     " + op;
            if (layout == Layout::PLAIN && r.has_comment && w < 30) expected += std::string(30 - w, ' ');
        }
        if (r.has_comment) {
            expected += ';';
            expected.append(r.comment, 'c');
        }
        return expected;
    };

    std::string source = "        ORG     $4000\n";
    for (std::size_t i = 0; i < rows.size(); ++i) source += line_of(i) + "\n";
    for (const Layout layout : {Layout::PLAIN, Layout::TAB}) {
        SCOPED_TRACE(layout == Layout::PLAIN ? "plain" : "tab");
        const std::vector<std::string> lines = lines_of(assemble(source, layout).listing, "\r\n");
        // The entries follow the page header and the ORG line.
        ASSERT_LT(2 + rows.size(), lines.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(visible(lines[2 + i]), visible(expected_entry(i, static_cast<unsigned>(i + 2), layout))) << "row " << i;
    }
    // Each line once more after its label was defined: the run stops there
    // with code 13 and shows the line on the console.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TempDir dir;
        write_file(dir.path() / "twice.asm", "        ORG     $4000\n" + label_of(i) + " EQU 1\n" + line_of(i) + "\n");
        const RunResult run = run_kestrive(dir.path(), {"twice.asm"});
        EXPECT_EQ(run.status, 1);
        const std::string tail = expected_entry(i, 3, Layout::CONSOLE) + "\nLINE:3 ERROR CODE:013 LABEL Already Defined\n";
        ASSERT_GE(run.console.size(), tail.size()) << "row " << i;
        EXPECT_EQ(visible(run.console.substr(run.console.size() - tail.size())), visible(tail)) << "row " << i;
    }
}

// DB lines of 1 to 9 bytes and a DS: up to four cells on the first line,
// padded to eight columns (not in the tab layout), the rest four by four
// on continuation lines; the tab layout puts one more tab after a field
// whose byte count leaves one over four.
TEST(ListingLayout, ByteCellsAndContinuationLines) {
    std::string source = "        ORG     $4000\n";
    for (unsigned n = 1; n <= 9; ++n) {
        source += "        DB      ";
        for (unsigned k = 0; k < n; ++k) {
            if (k != 0) source += ',';
            source += std::to_string(16 * n + k);
        }
        source += "\n";
    }
    // Pseudo-instructions are recognised in any case: a DS shows zeros, an
    // ORG that leaves a gap shows no cells.
    source += "        DS      5\n        RTN\n        ds      6\n        org     $4100\n        db      7\n";
    for (const Layout layout : {Layout::PLAIN, Layout::TAB}) {
        SCOPED_TRACE(layout == Layout::PLAIN ? "plain" : "tab");
        const Listed listed = assemble(source, layout);
        const bool tab = layout == Layout::TAB;
        auto cells = [&](const std::vector<unsigned>& bytes) {
            std::string text;
            for (unsigned b : bytes) text += format("%02X", b & 0xFF);
            if (!tab) text += std::string(8 - text.size(), ' ');
            return text;
        };
        const std::string mnemonic_field = tab ? "\t" : std::string(13, ' ');
        std::string expected;
        unsigned address = 0x4000;
        unsigned line = 2;
        // One entry: its first line and its continuation lines.
        auto entry = [&](const std::vector<unsigned>& bytes, const std::string& cycle, const std::string& statement) {
            const std::size_t n = bytes.size();
            const std::string tabs = n % 4 == 1 ? "\t\t" : "\t";
            expected += head(line++, address);
            expected += cells(std::vector<unsigned>(bytes.begin(), bytes.begin() + static_cast<long>(std::min<std::size_t>(n, 4))));
            if (layout == Layout::PLAIN) expected += "  " + cycle + std::string(7 - cycle.size(), ' ');
            if (tab) expected += tabs + cycle + "\t";
            expected += mnemonic_field + statement;
            for (std::size_t start = 4; start < n; start += 4) {
                expected += "\r\n" + std::string(12, ' ');
                expected += cells(std::vector<unsigned>(bytes.begin() + static_cast<long>(start),
                                                        bytes.begin() + static_cast<long>(std::min(n, start + 4))));
                if (tab) expected += tabs;
            }
            expected += "\r\n";
            address += static_cast<unsigned>(n);
        };
        for (unsigned n = 1; n <= 9; ++n) {
            std::vector<unsigned> bytes;
            std::string operands;
            for (unsigned k = 0; k < n; ++k) {
                bytes.push_back(16 * n + k);
                if (k != 0) operands += ',';
                operands += std::to_string(16 * n + k);
            }
            entry(bytes, "", (tab ? "DB\t" : "DB      ") + operands);
        }
        entry({0, 0, 0, 0, 0}, "", tab ? "DS\t5" : "DS      5");
        entry({0x37}, "4", tab ? "RTN\t" : "RTN     ");
        entry({0, 0, 0, 0, 0, 0}, "", tab ? "ds\t6" : "ds      6");
        address = 0x4100;
        expected += head(line++, address) + (tab ? "\t\t\t" : std::string(17, ' ')) + mnemonic_field +
                    (tab ? "org\t$4100" : "org     $4100") + "\r\n";
        entry({7}, "", tab ? "db\t7" : "db      7");
        const std::size_t at = listed.listing.find("00002:");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(describe_difference(expected, listed.listing.substr(at, expected.size())), "");
    }
}

// The cycle field of every one-byte instruction without operands, taken
// from its row: padded to 7 in the plain layout, followed by a tab in the tab
// layout. Lower-case mnemonics are listed as written.
TEST(ListingLayout, CycleFieldOfEveryRow) {
    using kestrive::OPCODE_TABLE;
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < OPCODE_TABLE.size(); ++row) {
        const auto& r = OPCODE_TABLE[row];
        if (r.operand_kind != kestrive::OperandKind::OPERAND_NONE || r.length != 1) continue;
        std::size_t same = 0;
        for (const auto& other : OPCODE_TABLE) same += other.mnemonic == r.mnemonic;
        if (same == 1) rows.push_back(row);
    }
    ASSERT_GT(rows.size(), 50u);
    std::string source = "        ORG     $4000\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        std::string mnemonic(OPCODE_TABLE[rows[k]].mnemonic);
        if (k % 2 == 1)
            for (char& c : mnemonic) c = static_cast<char>(std::tolower(c));
        source += "        " + mnemonic + "\n";
    }
    for (const Layout layout : {Layout::PLAIN, Layout::TAB}) {
        SCOPED_TRACE(layout == Layout::PLAIN ? "plain" : "tab");
        const std::vector<std::string> lines = lines_of(assemble(source, layout).listing, "\r\n");
        ASSERT_LT(2 + rows.size(), lines.size());
        unsigned address = 0x4000;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const auto& r = OPCODE_TABLE[rows[k]];
            const std::string cycle(kestrive::CYCLE_TEXT[r.cycle_index]);
            std::string mnemonic(r.mnemonic);
            if (k % 2 == 1)
                for (char& c : mnemonic) c = static_cast<char>(std::tolower(c));
            const std::string cells = format("%02X", r.opcode);
            std::string expected = head(static_cast<unsigned>(k + 2), address) + cells;
            if (layout == Layout::PLAIN) {
                expected += std::string(8 - cells.size(), ' ') + "  " + cycle + std::string(7 - cycle.size(), ' ');
                expected += std::string(13, ' ') + mnemonic + std::string(8 - mnemonic.size(), ' ');
            } else {
                // One byte: one over four, two tabs.
                expected += "\t\t" + cycle + "\t\t" + mnemonic + "\t";
            }
            EXPECT_EQ(visible(lines[2 + k]), visible(expected)) << r.mnemonic;
            address += r.length;
        }
    }
}

// Line numbers take five digits with zeros in front; from 100000 on they
// take as many digits as they have. Every number from 1 to 100002 is
// checked.
TEST(ListingLayout, LineNumbersPastFiveDigits) {
    constexpr unsigned LINES = 100002;
    std::string source = "        ORG     $4000\n";
    for (unsigned line = 2; line < LINES - 4; ++line) source += "\n";
    source += "        RTN\n        RTN\n        RTN\n        RTN\n";
    const Listed listed = assemble(source, Layout::PLAIN);
    const std::string rtn = "37        4                   RTN     \r\n";
    std::string expected;
    for (unsigned line = 2; line < LINES - 4; ++line) expected += format("%05u:4000", line) + std::string(19, ' ') + "\r\n";
    expected += format("%05u:%04X  ", 99998u, 0x4000u) + rtn;
    expected += format("%05u:%04X  ", 99999u, 0x4001u) + rtn;
    expected += format("%06u:%04X  ", 100000u, 0x4002u) + rtn;
    expected += format("%06u:%04X  ", 100001u, 0x4003u) + rtn;
    expected += format("%06u:%04X  ", 100002u, 0x4004u) + std::string(17, ' ') + "\r\n";
    const std::size_t at = listed.listing.find("00002:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(describe_difference(expected, listed.listing.substr(at, expected.size())), "");
}

// Lines at the length limit (255 characters), each with a hundred and one
// DB operand fields and a long comment, under a long label; four hundred
// of them make a listing many times the writer's buffer, whose every line
// must stay whole, in both file layouts.
TEST(ListingLayout, LinesAtTheLengthLimit) {
    constexpr unsigned LINES = 400;
    constexpr unsigned VALUES = 101;
    std::string operands = "1";
    for (unsigned k = 1; k < VALUES; ++k) {
        operands += ',';
        operands += std::to_string(k % 10);
    }
    std::string source = "        ORG     $1000\n";
    std::vector<std::string> labels, comments;
    for (unsigned i = 0; i < LINES; ++i) {
        labels.push_back(format("LONG_LABEL_%05u", i));  // 16 characters
        std::string line = labels.back() + ": DB " + operands + " ;";
        comments.emplace_back(1, ';');
        comments.back().append(255 - line.size(), static_cast<char>('a' + i % 26));
        line += comments.back().substr(1);
        ASSERT_EQ(line.size(), 255u);
        source += line + "\n";
    }
    for (const Layout layout : {Layout::PLAIN, Layout::TAB}) {
        SCOPED_TRACE(layout == Layout::PLAIN ? "plain" : "tab");
        const bool tab = layout == Layout::TAB;
        const Listed listed = assemble(source, layout);
        std::string expected;
        unsigned address = 0x1000;
        for (unsigned i = 0; i < LINES; ++i) {
            expected += head(i + 2, address) + "01010203";
            // 101 bytes: one over four, so two tabs in the tab layout.
            expected += tab ? "\t\t\t" + labels[i] + ":DB\t" : std::string(9, ' ') + labels[i] + ":DB      ";
            expected += operands + comments[i] + "\r\n";
            for (unsigned start = 4; start < VALUES; start += 4) {
                expected += std::string(12, ' ');
                for (unsigned k = start; k < start + 4; ++k) {
                    if (k < VALUES) expected += format("%02X", k % 10);
                    else if (!tab) expected += "  ";
                }
                expected += tab ? "\t\t\r\n" : "\r\n";
            }
            address += VALUES;
        }
        ASSERT_GT(expected.size(), 4u * 65536u);
        const std::size_t at = listed.listing.find("00002:");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(describe_difference(expected, listed.listing.substr(at, expected.size())), "");
        EXPECT_EQ(listed.listing.substr(at + expected.size(), 5), format("%05u", LINES + 2));
    }
}

// Map entries: names of 1 to 16 characters padded to 16, two entries a
// line, an odd last entry followed by its own line end.
TEST(ListingLayout, MapEntries) {
    std::string source = "        ORG     $4000\n";
    std::vector<std::string> names;
    for (std::size_t n = 1; n <= 16; ++n) names.push_back(std::string(1, static_cast<char>('A' + n)) + std::string(n - 1, 'x'));
    names.push_back("LAST");
    for (std::size_t i = 0; i < names.size(); ++i) source += names[i] + " EQU " + std::to_string(0x1234 + 0x111 * i) + "\n";
    const Listed listed = assemble(source, Layout::PLAIN);
    std::string expected = " LABEL           : ADDRESS(hex)    LABEL           : ADDRESS(hex)\r\n"
                           "------------------------------------------------------------------\r\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        expected += " " + names[i] + std::string(16 - names[i].size(), ' ') + ":   " +
                    format("%04X", static_cast<unsigned>(0x1234 + 0x111 * i));
        expected += i % 2 == 0 ? "h        " : "h\r\n";
    }
    expected += "\r\n\r\n START ADDRESS   = 4000h\r\n";
    const std::size_t at = listed.listing.find(" LABEL ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(describe_difference(expected, listed.listing.substr(at, expected.size())), "");
}

}  // namespace
