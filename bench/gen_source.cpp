// Generates a large, realistic SC61860 source for the assembler benchmark.
//
//   gen_source OUTDIR [TARGET_BYTES [MIN_LINES]]
//
// Writes OUTDIR/main.asm and its four INCLUDE files:
//   consts.inc  a chain of EQU constants, each computed from the one before
//   data1.inc   DB/DW tables of the first half of the routines
//   data2.inc   DB/DW tables of the second half
//   text.inc    DB strings and a DW table pointing at them
// main.asm holds the routines: each has labels reached by forward and
// backward relative jumps, a forward CALL through an EQU that only pass 2
// can define, a backward JPNZ, an IF/ELSE block and a size EQU.
//
// The generator sizes every line itself, so it can fill the object up to
// TARGET_BYTES (default 65024: ORG $0100 up to $FF00) and pad the rest with
// DS. The constant chain makes the line count up to MIN_LINES (default
// 60000). It prints "lines=<n> bytes=<n> symbols=<n>" (all files, the object
// size and the number of symbols the map will list).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr unsigned LOAD_ADDRESS = 0x0100;
constexpr unsigned DEFAULT_MIN_LINES = 60000;

std::string num(unsigned value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
    return text;
}

std::string r(unsigned k) { return "R" + num(k, 5); }
std::string k_name(unsigned j) { return "K" + num(j, 4); }

// One output file that counts its lines.
struct Out {
    std::ofstream file;
    unsigned lines = 0;
    explicit Out(const std::string& path) : file(path, std::ios::binary) {
        if (!file) {
            std::cerr << "gen_source: cannot create " << path << "\n";
            std::exit(1);
        }
    }
    void line(const std::string& text) {
        file << text << '\n';
        ++lines;
    }
};

// The constant chain: K0000 = 1, K(i) = (K(i-1)*5+3)%64, so every value
// fits the LP operand (0 to 63), K*3+1 fits a byte and K|$80 too.
std::vector<unsigned> constant_chain(unsigned count) {
    std::vector<unsigned> values(count);
    values[0] = 1;
    for (unsigned i = 1; i < count; ++i) values[i] = (values[i - 1] * 5 + 3) % 64;
    return values;
}

// Bytes of routine k: see write_routine.
unsigned routine_bytes(bool odd_constant) {
    // LIDP 3, LP 1, LII 2, LIA 2, IXL 1, ADM 1, JRNCP 2, INCL 1,
    // CPIA 2, JRZP 2, DECI 1, JRNZM 2, IF branch 1 (INCK) or 2 (DECK DECK),
    // CALL 3, JPNZ 3, RTN 1
    return 3 + 1 + 2 + 2 + 1 + 1 + 2 + 1 + 2 + 2 + 1 + 2 + (odd_constant ? 1 : 2) + 3 + 3 + 1;
}

constexpr unsigned TABLE_BYTES = 8;  // DB of 4 bytes, DW of 2 words
constexpr unsigned MESSAGE_EVERY = 16;

std::string message_text(unsigned k) { return r(k) + " done"; }

void write_routine(Out& out, unsigned k, unsigned routines, const std::vector<unsigned>& consts) {
    const unsigned nk = static_cast<unsigned>(consts.size());
    const unsigned j = k % nk;
    const unsigned j2 = (k + 1) % nk;
    const std::string n = num(k, 5);
    const std::string next = r((k + 1) % routines);
    const std::string back = r(k >= 3 ? k - 3 : 0);
    out.line("; ------------------------------------------------------------");
    out.line("; " + r(k) + ": adds the bytes of T" + n + " into the register named by");
    out.line("; " + k_name(j) + ", counts carries in L, then chains on to " + next + ".");
    out.line(r(k) + ": LIDP    T" + n + "          ; forward: the table is in a data file");
    out.line("        LP      " + k_name(j) + "           ; register number from the EQU chain");
    out.line("        LII     " + k_name(j) + "*3+1       ; loop bound");
    if (k == 0)
        out.line("        LIA     0");
    else
        out.line("        LIA     SZ" + num(k - 1, 5) + ".L       ; size of the routine before");
    out.line("L" + n + "A: IXL                   ; next table byte");
    out.line("        ADM");
    out.line("        JRNCP   L" + n + "B         ; forward: no carry");
    out.line("        INCL");
    out.line("L" + n + "B: CPIA    " + k_name(j2) + "|$80       ; stop mark");
    out.line("        JRZP    L" + n + "C         ; forward: done");
    out.line("        DECI");
    out.line("        JRNZM   L" + n + "A         ; backward: next byte");
    out.line("L" + n + "C:");
    out.line("        IF      " + k_name(j) + "&1");
    out.line("        INCK                    ; odd constant");
    out.line("        ELSE");
    out.line("        DECK                    ; even constant");
    out.line("        DECK");
    out.line("        ENDIF");
    out.line("NX" + n + " EQU     " + next + "          ; defined when pass 2 reaches it");
    out.line("        CALL    NX" + n);
    out.line("        JPNZ    " + back + "          ; backward");
    out.line("        RTN");
    out.line("E" + n + ":");
    out.line("SZ" + n + " EQU     E" + n + "-" + r(k));
    out.line("");
}

void write_table(Out& out, unsigned k, const std::vector<unsigned>& consts) {
    const unsigned nk = static_cast<unsigned>(consts.size());
    const std::string n = num(k, 5);
    out.line("T" + n + ": DB      " + k_name(k % nk) + "," + k_name((k + 1) % nk) + "+1,'A'+" +
             std::to_string(k % 26) + ",$7F");
    out.line("        DW      " + r(k) + ",SZ" + n + "       ; backward: routine and its size");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: gen_source OUTDIR [TARGET_BYTES [MIN_LINES]]\n";
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned target = argc >= 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 65024;
    const unsigned min_lines =
        argc == 4 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : DEFAULT_MIN_LINES;
    if (target < 4096 || LOAD_ADDRESS + target > 0x10000) {
        std::cerr << "gen_source: TARGET_BYTES must lie between 4096 and " << (0x10000 - LOAD_ADDRESS) << "\n";
        return 2;
    }

    // A first chain length to size the routines with; the parity of each
    // constant decides which IF branch is assembled, so the chain values
    // must be known before the routines are counted. The chain repeats with
    // a period that divides 64, so its length does not change the pattern.
    std::vector<unsigned> consts = constant_chain(64);

    // How many routines fit: MAIN (CALL, RTN) takes 4 bytes; each routine
    // adds its code, its table and, every 16th, a message and its pointer.
    unsigned bytes = 4;
    unsigned routines = 0;
    unsigned messages = 0;
    for (;;) {
        const unsigned k = routines;
        unsigned cost = routine_bytes(consts[k % 64] & 1) + TABLE_BYTES;
        if (k % MESSAGE_EVERY == 0) cost += static_cast<unsigned>(message_text(k).size()) + 1 + 2;
        if (bytes + cost > target) break;
        bytes += cost;
        ++routines;
        if (k % MESSAGE_EVERY == 0) ++messages;
    }
    const unsigned padding = target - bytes;

    // Lines other than the constants, counted as the writers below make
    // them. main.asm: 7 lines of head and MAIN, 29 per routine, 2 around
    // data1.inc, 2 INCLUDE lines at the end, the DS and the last comment.
    // data1.inc and data2.inc: a head line each and 2 per routine.
    // text.inc: a head line, the messages, MSGTAB and its DW lines.
    // The constant chain (a head line and its EQU lines) makes up the rest
    // of min_lines, in whole periods of 64 and at least 512 constants.
    const unsigned main_lines = 7 + routines * 29 + 2 + 2 + (padding ? 1 : 0) + 1;
    const unsigned data_lines = 2 + routines * 2;
    const unsigned text_lines = 1 + messages + 1 + (messages + 7) / 8;
    const unsigned other_lines = main_lines + data_lines + text_lines + 1;
    unsigned constant_count = 512;
    while (other_lines + constant_count < min_lines) constant_count += 64;
    consts = constant_chain(constant_count);

    unsigned symbols = 0;

    Out c(dir + "/consts.inc");
    c.line("; consts.inc - a chain of constants, each computed from the one before");
    c.line(k_name(0) + "   EQU     1");
    for (unsigned i = 1; i < constant_count; ++i)
        c.line(k_name(i) + "   EQU     (" + k_name(i - 1) + "*5+3)%64");
    symbols += constant_count;

    Out m(dir + "/main.asm");
    m.line("; main.asm - generated benchmark source: " + std::to_string(routines) + " routines");
    m.line("        INCLUDE (consts.inc)      ; the EQU chain");
    char org[32];
    std::snprintf(org, sizeof org, "        ORG     $%04X", LOAD_ADDRESS);
    m.line(org);
    m.line("        START   MAIN");
    m.line("MAIN:   CALL    " + r(0) + "          ; forward: the first routine");
    m.line("        RTN");
    m.line("");
    symbols += 1;

    Out d1(dir + "/data1.inc");
    Out d2(dir + "/data2.inc");
    d1.line("; data1.inc - tables of the first half of the routines");
    d2.line("; data2.inc - tables of the second half of the routines");
    const unsigned half = routines / 2;
    for (unsigned k = 0; k < routines; ++k) {
        if (k == half) {
            m.line("        INCLUDE (data1.inc)       ; tables of the routines above");
            m.line("");
        }
        write_routine(m, k, routines, consts);
        write_table(k < half ? d1 : d2, k, consts);
        symbols += 8;  // R, LA, LB, LC, NX, E, SZ, T
    }
    m.line("        INCLUDE (data2.inc)       ; tables of the second half");
    m.line("        INCLUDE (text.inc)        ; messages");

    Out t(dir + "/text.inc");
    t.line("; text.inc - messages and the table of their addresses");
    std::string entries;
    unsigned in_line = 0;
    for (unsigned k = 0; k < routines; k += MESSAGE_EVERY) {
        t.line("MSG" + num(k, 5) + ": DB    \"" + message_text(k) + "\",0");
        ++symbols;
    }
    t.line("MSGTAB:");
    ++symbols;
    for (unsigned k = 0; k < routines; k += MESSAGE_EVERY) {
        entries += (in_line ? "," : "") + std::string("MSG") + num(k, 5);
        if (++in_line == 8) {
            t.line("        DW      " + entries);
            entries.clear();
            in_line = 0;
        }
    }
    if (in_line) t.line("        DW      " + entries);

    if (padding) {
        m.line("FREE:   DS      " + std::to_string(padding) + "           ; unused room up to the end");
        ++symbols;
    }
    m.line("; end of main.asm");

    const unsigned total_lines = c.lines + m.lines + d1.lines + d2.lines + t.lines;
    std::printf("lines=%u bytes=%u symbols=%u\n", total_lines, target, symbols);
    return 0;
}
