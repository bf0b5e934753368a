// The whole of kestrive-sim in process: what happens when its results cannot
// be written.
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

}  // namespace
