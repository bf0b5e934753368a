// Generates a plain SC61860 source for the assembler benchmark: long runs of
// instructions and data lines with constant operands and few symbols.
//
//   gen_plain OUTDIR [TARGET_BYTES]
//
// Writes OUTDIR/plain.asm: ORG $0100, START, then blocks of 32 lines until
// the object reaches TARGET_BYTES (default 65024), the rest padded with DS.
// Every block has one label, reached by a JP at the end of the next block.
// Prints "lines=<n> bytes=<n> symbols=<n>".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr unsigned LOAD_ADDRESS = 0x0100;

struct Line {
    const char* text;
    unsigned bytes;
};

// One block, without its label line and its closing JP.
constexpr Line BLOCK[] = {
    {"        LIA     $12", 2},
    {"        LIB     $34", 2},
    {"        LIDP    $C000           ; display buffer", 3},
    {"        LP      5", 1},
    {"        ADM", 1},
    {"        INCI", 1},
    {"        DECJ", 1},
    {"        EXAB", 1},
    {"        LII     7", 2},
    {"        CPIA    10", 2},
    {"        ORIM    $80", 2},
    {"        MVW", 1},
    {"        EXB", 1},
    {"        SBN", 1},
    {"        LDM", 1},
    {"        STP", 1},
    {"        INCP", 1},
    {"        SWP", 1},
    {"        CALL    $1234", 3},
    {"        LIQ     $2A", 2},
    {"        RC", 1},
    {"        SR", 1},
    {"        DB      $01,$02,$03,$04", 4},
    {"        DB      \"TEXT\"", 4},
    {"        DW      $1234,$5678", 4},
    {"        DB      0,1,2,3,4,5,6,7", 8},
    {"        DL      'A',$4000", 3},
    {"        NOPW", 1},
    {"        RTN", 1},
    {"        POP", 1},
};

unsigned block_bytes() {
    unsigned total = 3;  // the closing JP
    for (const Line& line : BLOCK) total += line.bytes;
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: gen_plain OUTDIR [TARGET_BYTES]\n";
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned target = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 65024;
    if (target < 4096 || LOAD_ADDRESS + target > 0x10000) {
        std::cerr << "gen_plain: TARGET_BYTES must lie between 4096 and " << (0x10000 - LOAD_ADDRESS) << "\n";
        return 2;
    }
    std::ofstream out(dir + "/plain.asm", std::ios::binary);
    if (!out) {
        std::cerr << "gen_plain: cannot create " << dir << "/plain.asm\n";
        return 1;
    }
    unsigned lines = 0;
    auto line = [&](const std::string& text) {
        out << text << '\n';
        ++lines;
    };
    char text[64];
    std::snprintf(text, sizeof text, "        ORG     $%04X", LOAD_ADDRESS);
    line("; plain.asm - generated benchmark source: instructions and data");
    line(text);
    line("        START   B0000");
    unsigned bytes = 0;
    unsigned symbols = 0;
    unsigned blocks = 0;
    while (bytes + block_bytes() <= target) {
        std::snprintf(text, sizeof text, "B%04u:", blocks);
        line(text);
        ++symbols;
        for (const Line& l : BLOCK) line(l.text);
        std::snprintf(text, sizeof text, "        JP      B%04u", blocks == 0 ? 0 : blocks - 1);
        line(text);
        bytes += block_bytes();
        ++blocks;
    }
    if (bytes < target) {
        line("FREE:   DS      " + std::to_string(target - bytes));
        ++symbols;
    }
    line("; end of plain.asm");
    if (!out.flush()) {
        std::cerr << "gen_plain: cannot write " << dir << "/plain.asm\n";
        return 1;
    }
    std::printf("lines=%u bytes=%u symbols=%u\n", lines, target, symbols);
    return 0;
}
