// The whole of kestrive-sim in process: damaged object files of each text
// format, and results that cannot be written.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "sim/simulator.h"
#include "support/run_program.h"

namespace {

using kestrive::testing::TempDir;
using kestrive::testing::write_file;

// A stream buffer that takes nothing, as a full disk or a closed pipe.
class RefusingBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(SimMain, ResultsThatCannotBeWrittenFailTheRun) {
    TempDir dir;
    // LIA 5; RTN at 8000: a run that returns and whose check holds.
    const std::string program = (dir.path() / "prog.hex").string();
    write_file(program, ":038000000205373F\n:00000001FF\n");
    const std::vector<std::string> args = {"--expect", "A=5", program};

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(kestrive::sim::simulator_main(args, out, err), 0);
    EXPECT_EQ(out.str(), "stop=returned pc=0000 steps=2 cycles=8\n");
    EXPECT_EQ(err.str(), "");

    for (const bool trace : {false, true}) {
        RefusingBuffer refusing;
        std::ostream lost(&refusing);
        std::ostringstream errors;
        std::vector<std::string> with = args;
        if (trace) with.insert(with.begin(), "--trace");
        EXPECT_EQ(kestrive::sim::simulator_main(with, lost, errors), 1) << "trace " << trace;
        EXPECT_EQ(errors.str(), "kestrive-sim: cannot write the standard output\n") << "trace " << trace;
    }
}

// A message quoting an argument stays one line: a control byte in the
// argument is written as \xNN.
TEST(SimMain, ControlBytesOfARefusedArgumentAreEscaped) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(kestrive::sim::simulator_main({"--no\nsuch", "prog.hex"}, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "kestrive-sim: unknown option --no\\x0Asuch\n");
}

// A damaged object is bad input: one line naming the file, the line and the
// fault, nothing run (no stop line), status 1.
TEST(SimMain, DamagedObjectsOfEveryTextFormatRunNothing) {
    struct Damaged {
        const char* name;
        const char* text;
        std::string fault;
    };
    const Damaged files[] = {
        {"sum.dmp", "8000 : 02 05 37 : 3D\r\n", "line 1: bad line sum 3D, the bytes sum to 3E"},
        {"digit.dmp", "8000 : 02 05 37 : 3E\r\n8003 : 3X : 3X\r\n", "line 2: bad hex digit 'X'"},
        {"sum.pbf", "P.BIN,32768,32770,0\r\n020537,63\r\n", "line 2: bad line sum 63, the bytes sum to 62"},
        {"count.pbf", "P.BIN,32768,32771,0\r\n020537,62\r\n",
         "line 1: the header gives 4 bytes (32768 to 32771), the data lines hold 3"},
        {"long.hex", ":0180000002053741\r\n:00000001FF\r\n",
         "line 1: record longer than its count: its count is 1 data bytes, the line holds 3"},
        {"end.hex", ":038000000205373F\r\n", "no end-of-file record (:00000001FF)"},
    };
    for (const Damaged& f : files) {
        TempDir dir;
        const std::string program = (dir.path() / f.name).string();
        write_file(program, f.text);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(kestrive::sim::simulator_main({program}, out, err), 1) << f.name;
        EXPECT_EQ(out.str(), "") << f.name;
        EXPECT_EQ(err.str(), "kestrive-sim: " + program + ": " + f.fault + "\n") << f.name;
    }
}

}  // namespace
