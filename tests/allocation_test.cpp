// Heap use of a whole run, counted by replacing the global allocation
// functions of this test program: a run allocates for the files it opens,
// the symbols it defines and the object image, but nothing for each line it
// reads, tokenizes, evaluates, encodes and lists. Two runs whose sources
// differ only in a thousand more lines of that kind must allocate exactly
// as often.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <sstream>
#include <string>

#include "run/command_line.h"
#include "support/run_program.h"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// The replacements below pair malloc with free, as they must; GCC (with the
// sanitizers) sees the free of what "operator new" returned and warns of a
// mismatch that is not there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace kestrive::testing;

// Labels, constants and an INCLUDE file first; then `body` lines that
// define nothing: instructions with expressions, forward and backward
// references, data of every kind, strings, comments and conditional blocks.
std::string program(unsigned body, const std::string& include_path) {
    std::string text = "        ORG     $2000\n        START   BEGIN\n";
    for (unsigned i = 0; i < 64; ++i) {
        text += 'K';
        text += std::to_string(i) + "      EQU     " + std::to_string(i * 3) + "\n";
    }
    text += "BEGIN:  LIA     K5\n        INCLUDE (" + include_path + ")\n";
    static const char* const LINES[] = {
        "        LIDP    TABLE+K3*2      ; forward reference",
        "        LIA     (K7+1)&$3F",
        "        LIP     K2.L",
        "        DB      1,K4,'AB',\"xy\",K63>>2",
        "        DW      BACK,TABLE-K1,$1234",
        "        DL      'Q',K9",
        "        IF      K3=9",
        "        ANIA    $0F",
        "        ELSE",
        "        ORIA    $F0",
        "        ENDIF",
        "# a comment line",
        "",
        "        JPNZ    BACK",
        "        LP      K5%7",
        "        CALL    TABLE",
        "        NOPW                    ; nothing",
    };
    constexpr unsigned KINDS = sizeof LINES / sizeof LINES[0];
    text += "BACK:   NOPW\n";
    for (unsigned i = 0; i < body; ++i) {
        text += LINES[i % KINDS];
        text += '\n';
    }
    text += "TABLE:  DW      1,2,3\n";
    return text;
}

// Allocations of one whole run of the program with `body` lines.
std::size_t allocations_of_run(const TempDir& dir, unsigned body) {
    write_file(dir.path() / "prog.asm", program(body, (dir.path() / "part.inc").string()));
    const std::string source = (dir.path() / "prog.asm").string();
    const char* const argv[] = {"kestrive", source.c_str()};
    std::ostream console(nullptr);  // discards what is written
    std::ostringstream errors;      // a run without a diagnostic writes nothing here
    const std::size_t before = allocations.load();
    const int status = kestrive::kestrive_main(2, argv, console, errors);
    const std::size_t counted = allocations.load() - before;
    EXPECT_EQ(status, 0) << "the program with " << body << " body lines does not assemble";
    EXPECT_EQ(errors.str(), "");
    EXPECT_FALSE(read_file(dir.path() / "prog.lst").empty());
    return counted;
}

TEST(Allocation, NothingPerLine) {
    TempDir dir;
    write_file(dir.path() / "part.inc", "INNER:  LIB     K1\n        DW      INNER\n");
    const std::size_t short_run = allocations_of_run(dir, 1000);
    const std::size_t long_run = allocations_of_run(dir, 2000);
    EXPECT_GT(short_run, 0u);  // the counter does see the run
    EXPECT_EQ(long_run, short_run) << "a thousand more lines allocated " << (long_run - short_run) << " times more";
}

}  // namespace
