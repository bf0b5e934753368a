// kestrive-isa(7): the prose is written here, the entries come from the
// rows of OPCODE_TABLE.
#include "isa/manual_page.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "isa/isa.h"

namespace kestrive {

namespace {

// The date in the page's header: changed by hand with the prose.
constexpr std::string_view PAGE_DATE = "2026-12-23";

// The text before the entries.
constexpr std::string_view HEAD = R"(.SH NAME
kestrive\-isa \- what each SC61860 instruction does
.SH DESCRIPTION
This page has one entry for each of the 144 mnemonics that
.BR kestrive (1)
accepts, in the order of their opcodes.
Each entry gives the operand, the opcode, the length, the cycles, what the
instruction does, how it sets the flags and every register and cell it
changes, as the CPU model of
.BR kestrive\-sim (1)
executes it.
The entries are made from the instruction table that the assembler, the
disassembler and the simulator share.
.SH REGISTERS
Most registers are cells of the internal RAM:
.TP 10
I (00), J (01)
counters; a block instruction works on I+1 or J+1 bytes.
.TP
A (02), B (03)
the accumulators; together they are the 16\-bit BA, B the high byte.
.TP
X (04, 05)
a 16\-bit address into external memory, low byte in 04.
.TP
Y (06, 07)
another one, low byte in 06.
.TP
K, L, M, N
the counters in 08, 09, 0A and 0B.
.TP
5C to 5F
the bytes that OUTA, OUTB, OUTF and OUTC send to the ports IA, IB, F0 and
the control port.
.PP
The other registers are not in the RAM:
.TP 10
P, Q
7\-bit pointers into internal RAM.
Most instructions find their RAM operand at P; MVW, EXW, MVB, EXB, ADW and
SBW take a second one at Q.
Several instructions leave a value in Q: the counters put the address of
the register they count there, IX and IY the address of the high byte of X
or Y, the output instructions the address of the byte they sent.
.TP
R
the 7\-bit stack pointer.
The stack grows downwards and R addresses its top byte: PUSH first takes 1
from R, then writes A there.
CALL, CAL and PTC push an address as two bytes, the high byte first, so
that the low byte ends on top at R and the high byte at R+1.
.TP
DP
the 16\-bit data pointer into external memory.
.TP
PC
the program counter.
.TP
the PTC count
a hidden count that PTC loads and CASE uses; no other instruction changes
it.
.PP
Because a register in the RAM is a cell like any other, an instruction
that writes the cell at P or Q writes that register when the pointer
addresses it: LP 02 followed by ADM adds A to itself.
The entries name only the cells that an instruction addresses itself.
.SH FLAGS
C and Z are the only flags; no instruction reads them as a byte.
Z is set when a result is 00, C by a carry out of an addition or a borrow
in a subtraction; the entries say exactly when.
A flag that an entry sets to 1 when something holds is 0 when it does not.
Loads, stores, moves, exchanges, jumps and calls leave both flags as they
are.
.SH INTERNAL RAM
96 bytes, 00 to 5F, reached only through P, Q and R and through the fixed
addresses that instructions name.
The pointers hold 7 bits and every step of one wraps modulo 80h: 7F plus 1
is 00.
The model treats 60 to 7F as 32 further ordinary cells; programs should
not rely on them.
.SH EXTERNAL MEMORY
64 KB, 0000 to FFFF, for program and data alike.
A 16\-bit operand in the program is stored high byte first; a 16\-bit value
in internal RAM (X, Y, BA, a stack entry) low byte first.
DP, X, Y and BA wrap modulo 10000h.
.SH BLOCKS
A block instruction reads I or J once, when it starts, and works on N =
I+1 or J+1 bytes one at a time, each byte read just before it is written,
so overlapping blocks behave as a run of single\-byte moves.
A pointer into internal RAM ends one step past its block; DP (or BA for
DATA) steps between the bytes but not after the last, so it ends on the
last byte.
The decimal instructions ADN, SBN, ADW, SBW and SLW take a number whose
least significant byte is at P (and Q) and whose more significant bytes
lie below it; SRW takes the most significant byte at P and the rest above.
.SH READING AN ENTRY
The first line of an entry is the mnemonic and its operand:
.TP 8
.I n
a byte.
.TP
.I nm
a 16\-bit address.
.TP
.I target
the address a relative jump goes to.
A mnemonic ending in P jumps forward, 1 to 256 bytes past the jump, one
ending in M (and LOOP) back, 0 to 254 bytes before it; the distance byte
counts from the byte after the opcode.
.PP
Then:
.TP 8
Opcode
in hexadecimal; the bytes the assembler writes; the cycles, where I and J
are their values when the instruction starts and
.I n
is the operand.
Where the listing of
.BR kestrive (1)
shows another count, the entry gives it too.
Rows that share an opcode are the same instruction under other names.
.TP
Effect
what the instruction does: \(<- assigns, \(<> exchanges, (x) is the cell x of
internal RAM, [x] the byte x of external memory.
.TP
Flags
how C and Z are left.
.TP
Changes
every register and cell that the instruction may change, besides PC and
the flags.
.TP
Block
for a block instruction: how many bytes it works on, and whether its
addresses go up or down.
.SH INSTRUCTIONS
)";

// Starts with a request, which roff recognises only at the start of a line, so the entry before it
// has to end in a newline.
constexpr std::string_view TAIL = R"(.SH SEE ALSO
.BR kestrive (1),
.BR kestrive\-dis (1),
.BR kestrive\-sim (1)
)";

// Two uppercase digits without a suffix; the caller adds the h. The mask keeps the result at two
// digits, which with the terminating null fit the buffer: 0x105 gives 05.
std::string hex_byte(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Plain text of the table as roff: arrows, minus signs, and no line that a
// formatter would take for a request.
std::string roff(std::string_view text) {
    // Walks the text once, replacing the longest match first. Near the end substr returns a
    // shorter view instead of failing, so the lookahead needs no bounds check.
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Has to be tested before the two-character arrow, which is its prefix; otherwise "<->"
        // would come out as a left arrow followed by a stray ">". The loop's own increment
        // consumes the third character, hence the step of 2.
        if (text.substr(at, 3) == "<->") {
            out += "\\(<>";
            at += 2;
        } else if (text.substr(at, 2) == "<-") {
            out += "\\(<-";
            at += 1;
        } else if (text[at] == '-') {
            // A bare hyphen may be typeset as a hyphen; the escape asks for a minus sign.
            out += "\\-";
        } else if (text[at] == '\\') {
            // A backslash starts a roff escape, so one in the table text becomes \e, which prints
            // the escape character itself.
            out += "\\e";
        } else {
            out += text[at];
        }
    }
    // A dot or apostrophe at the start of a line would make roff read the line as a request. The
    // zero-width \& in front prevents that and prints nothing. Just the first character of the
    // whole text is checked, so the text is expected to be a single line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// The blank in front belongs to the operand, so a mnemonic without one gets no trailing blank.
// Forward and backward jumps both print "target"; the page's introduction explains how the
// mnemonic tells the direction.
std::string operand_of(OperandKind kind) {
    switch (kind) {
    case OperandKind::OPERAND_NONE:
    case OperandKind::OPERAND_NONE_ALT: return "";
    case OperandKind::OPERAND_IMM8:
    case OperandKind::OPERAND_LP6: return " \\fIn\\fP";
    case OperandKind::OPERAND_ADDR16:
    case OperandKind::OPERAND_CAL13: return " \\fInm\\fP";
    case OperandKind::OPERAND_REL_PLUS:
    case OperandKind::OPERAND_REL_MINUS: return " \\fItarget\\fP";
    case OperandKind::OPERAND_IMM8_ADDR16: return " \\fIn\\fP,\\fInm\\fP";
    }
    return "";
}

// Two operand kinds pack part of the operand into the opcode byte, so they are described as a
// range instead of one value. Six bits add up to 3Fh to 80h, giving BFh; five bits add up to 1Fh
// to E0h, giving FFh.
std::string opcode_of(const OpcodeEntry& row) {
    if (row.operand_kind == OperandKind::OPERAND_LP6) return "80h to BFh, 80h plus \\fIn\\fP";
    if (row.operand_kind == OperandKind::OPERAND_CAL13) return "E0h to FFh, E0h plus the top 5 bits of \\fInm\\fP";
    return hex_byte(row.opcode) + "h";
}

// The other rows of the same opcode.
std::string other_names(const OpcodeEntry& row) {
    // Scans the whole table, so rows sharing an opcode need not be neighbours. The mnemonic
    // comparison is what leaves out the row itself. With no other name the result is empty and the
    // entry's line runs on without a gap.
    std::string names;
    for (const OpcodeEntry& other : OPCODE_TABLE) {
        if (other.opcode != row.opcode || other.mnemonic == row.mnemonic) continue;
        if (!names.empty()) names += ", ";
        names += other.mnemonic;
    }
    return names.empty() ? names : " (also " + names + ")";
}

std::string bytes_of(const OpcodeEntry& row) {
    std::string text = std::to_string(row.length) + (row.length == 1 ? " byte" : " bytes");
    // The two lengths differ when execution takes in more than the assembler writes. A length of 1
    // with a run length of 2 reads "1 byte, 2 when it runs: ...".
    if (row.run_length != row.length)
        text += ", " + std::to_string(row.run_length) + " when it runs: the CPU takes the byte after it as data";
    return text;
}

// The cycles the model counts, in words where they vary.
std::string cycles_of(const CycleRule& rule) {
    const std::string fixed = std::to_string(rule.fixed);
    const std::string factor = rule.per == 1 ? "" : std::to_string(rule.per);
    switch (rule.term) {
    case CycleTerm::NONE: return fixed + (rule.fixed == 1 ? " cycle" : " cycles");
    case CycleTerm::PER_I: return fixed + "+" + factor + "I cycles";
    case CycleTerm::PER_J: return fixed + "+" + factor + "J cycles";
    case CycleTerm::PLUS_N: return fixed + "+" + factor + "\\fIn\\fP cycles";
    // Uses the number itself and not the factor, which would be blank for a jump that costs 1
    // cycle more.
    case CycleTerm::IF_TAKEN: return fixed + " cycles, " + std::to_string(rule.per) + " more when it jumps";
    case CycleTerm::PER_ENTRY: return fixed + "+" + factor + "m cycles, m being the entries compared";
    // When no probe finds the level, k is I+1, and fixed + per*(I+1) is the same as (fixed+per) +
    // per*I. With fixed 4 and per 3 the entry reads "4+3k", then 7 for a first hit and "7+3I" for
    // none.
    case CycleTerm::PER_PROBE:
        return fixed + "+" + factor + "k cycles, k being the probes: " + std::to_string(rule.fixed + rule.per) +
               " when the first finds the level, " + std::to_string(rule.fixed + rule.per) + "+" + factor +
               "I when none does";
    }
    return fixed;
}

// What the listing shows, where it is not what the model counts.
std::string listing_of(const OpcodeEntry& row) {
    // Rebuilds the count in the listing's own notation, so that plain text comparison finds a
    // difference. It stays empty for PER_ENTRY and PER_PROBE, which have no form to compare with
    // here.
    std::string model;
    switch (row.cycles.term) {
    case CycleTerm::NONE: model = std::to_string(row.cycles.fixed); break;
    // A jump has two counts but is compared by one number: fixed 4 and per 3 match a listing text
    // of "7".
    case CycleTerm::IF_TAKEN: model = std::to_string(row.cycles.fixed + row.cycles.per); break;  // the taken count
    case CycleTerm::PER_I:
    case CycleTerm::PER_J:
    case CycleTerm::PLUS_N: {
        // A plain n, without the italics that cycles_of adds, because font escapes would make the
        // comparison with the table's text fail.
        const char* term = row.cycles.term == CycleTerm::PER_I ? "I" : row.cycles.term == CycleTerm::PER_J ? "J" : "n";
        model = std::to_string(row.cycles.fixed) + "+" + (row.cycles.per == 1 ? "" : std::to_string(row.cycles.per)) +
                term;
        break;
    }
    case CycleTerm::PER_ENTRY:
    case CycleTerm::PER_PROBE: break;
    }
    // Comes before the test for an empty text: where the model text is empty too, the two are
    // equal and nothing is added. "Shows no count" therefore appears just for terms that do have a
    // model text. A non-empty listing text for PER_ENTRY or PER_PROBE is quoted whatever it says.
    if (row.cycle_text == model) return "";
    if (row.cycle_text.empty()) return " (the listing shows no count)";
    return " (the listing shows " + std::string(row.cycle_text) + ")";
}

std::string flag_of(char name, const FlagRule& rule) {
    const std::string flag(1, name);
    switch (rule.effect) {
    case FlagEffect::KEPT: return flag + " unchanged";
    case FlagEffect::SET: return flag + " \\(<- 1";
    case FlagEffect::CLEARED: return flag + " \\(<- 0";
    // The rule's wording comes from the table, so it is escaped here; the arrow in front is
    // already roff and must not go through roff(), which would turn its backslash into a printed
    // one.
    case FlagEffect::FROM_RESULT: return flag + " \\(<- " + roff(rule.how);
    }
    return flag;
}

std::string flags_of(const Effect& effect) {
    // Two kept flags shrink to one word. If just one is kept, both are still spelled out, for
    // example "C unchanged; Z \(<- 1".
    if (effect.c.effect == FlagEffect::KEPT && effect.z.effect == FlagEffect::KEPT) return "unchanged";
    return flag_of('C', effect.c) + "; " + flag_of('Z', effect.z);
}

// Turns the bit mask into a list in the order of changes::NAMES, so that table decides how the
// names are sorted on the page. A bit without a row there adds no text.
std::string changes_of(std::uint32_t changed) {
    std::string names;
    for (const changes::Name& name : changes::NAMES) {
        if ((changed & name.bit) == 0) continue;
        if (!names.empty()) names += ", ";
        names += name.name;
    }
    return names.empty() ? "none" : names;
}

// Meant for rows with a block direction, which append_entry checks first: a direction of NONE
// would read as downwards here. Any cycle term other than PER_J is described as counting with I.
std::string block_of(const OpcodeEntry& row) {
    const char* count = row.cycles.term == CycleTerm::PER_J ? "J+1" : "I+1";
    const char* way = row.effect.direction == BlockDirection::UP ? "upwards" : "downwards";
    return std::string(count) + " bytes, addresses going " + way;
}

void append_entry(std::string& page, const OpcodeEntry& row) {
    // .TP takes the next line as the entry's tag and indents what follows, so mnemonic and operand
    // have to share one line. Later parts begin with .br, since roff would otherwise join them
    // into one paragraph.
    page += ".TP\n\\fB" + std::string(row.mnemonic) + "\\fP" + operand_of(row.operand_kind) + "\n";
    page += "Opcode " + opcode_of(row) + other_names(row) + "; " + bytes_of(row) + "; " + cycles_of(row.cycles) +
            listing_of(row) + ".\n";
    std::string does = roff(row.effect.does);
    // Capitalises the sentence after escaping. Text that begins with an escape starts with a
    // backslash and stays as it is, as does a leading capital or digit. Index 0 is valid even for
    // an empty string, where it reads a null character.
    if (does[0] >= 'a' && does[0] <= 'z') does[0] = static_cast<char>(does[0] - 'a' + 'A');
    page += ".br\n" + does + ".\n";
    page += ".br\nFlags: " + flags_of(row.effect) + ".\n";
    page += ".br\nChanges: " + changes_of(row.effect.changes) + ".\n";
    // Without a block direction the whole line is left out, break request included.
    if (row.effect.direction != BlockDirection::NONE) page += ".br\nBlock: " + block_of(row) + ".\n";
}

}  // namespace

std::string isa_manual_page(std::string_view version) {
    // HY 0 turns hyphenation off in the man macros and .ad l leaves the right margin ragged, so
    // mnemonics and numbers are not split or stretched apart. The version is inserted unescaped
    // inside a quoted argument, so it must not contain a double quote.
    std::string page = ".nr HY 0\n.TH KESTRIVE\\-ISA 7 " + std::string(PAGE_DATE) + " \"KESTRIVE Rev " +
                       std::string(version) + "\" \"Miscellaneous Information Manual\"\n.ad l\n";
    page += HEAD;
    // HEAD ends with the heading for the instructions, so the entries follow it directly. They
    // appear in table order without sorting, and the order by opcode that the introduction
    // promises rests on the order of the rows.
    for (const OpcodeEntry& row : OPCODE_TABLE) append_entry(page, row);
    page += TAIL;
    return page;
}

}  // namespace kestrive
