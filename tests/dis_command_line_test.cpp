// The kestrive-dis command line: formats by extension, --load, --data, -o,
// the exit status and the one-line messages for every refusal; damaged
// objects leave no output file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <sys/stat.h>

#include "disasm/dis_command_line.h"
#include "base/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using kestrive::testing::read_file;
using kestrive::testing::TempDir;
using kestrive::testing::write_file;

// Runs the disassembler's command-line entry point inside the test process and checks the exit
// status, both output streams and the files left on disk. run_dis turns a list of arguments into
// an argv, calls the entry point with two string streams and hands back an Outcome. The fixture
// writes the same three-byte program as a HEX and a BIN object into a temporary directory, and
// path() gives the full names passed on the command line. The tests go from accepted inputs
// through refusals and damaged objects to failed writes, and several compare the result with the
// one expected listing in PROG_SOURCE.
struct Outcome {
    // Starts at -1, a value none of the tests expects, so an unset status cannot pass for success
    // or refusal.
    int status = -1;
    std::string out;
    std::string err;
};

// Takes the arguments without the program name, which is put in front here. The argv pointers
// point into args, which lives until the call has returned.
Outcome run_dis(std::vector<std::string> args) {
    std::vector<const char*> argv = {"kestrive-dis"};
    // The reference matters: c_str() of a per-iteration copy would dangle once the loop moves on.
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    Outcome o;
    // The count leaves out the closing null pointer: one argument gives a vector of three entries
    // and an argc of 2.
    o.status = kestrive::kestrive_dis_main(static_cast<int>(argv.size() - 1), argv.data(), out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

// Counts newline characters, so a message without its final newline counts as 0 lines and fails a
// check for 1.
std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class DisCommandLine : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so files made by one test are not seen by
    // another.
    void SetUp() override {
        // The record puts 02 05 37 at 4000h. Its bytes 03+40+00+00+02+05+37 sum to 81h, and the
        // checksum 7F brings that to 100h. The trailing 1A after the end record must not disturb
        // the reading.
        write_file(path("prog.hex"), ":034000000205377F\r\n:00000001FF\r\n\x1A");
        // The same three bytes with no address, which is why the BIN tests have to pass --load.
        write_file(path("prog.bin"), std::string("\x02\x05\x37", 3));
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    TempDir dir_;
};

// Shared by the HEX, BIN and PBF tests: each format must lead to the same text for the same bytes
// at 4000h.
const std::string PROG_SOURCE =
    "             ORG     $4000\n"
    "             LIA     $05                   ; 4000: 02 05\n"
    "             RTN                           ; 4002: 37\n";

TEST_F(DisCommandLine, HexToStandardOutputOrFile) {
    Outcome o = run_dis({path("prog.hex")});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, PROG_SOURCE);
    EXPECT_EQ(o.err, "");

    o = run_dis({"-o", path("out.asm"), path("prog.hex")});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(read_file(path("out.asm")), PROG_SOURCE);
}

TEST_F(DisCommandLine, BinNeedsLoadInAnyConstantForm) {
    for (const std::string load : {"$4000", "&H4000", "0x4000", "16384", "--load=$4000"}) {
        std::vector<std::string> args = {"--load", load, path("prog.bin")};
        // The joined form is a single argument, so it replaces the option and value pair built
        // above.
        if (load.starts_with("--")) args = {load, path("prog.bin")};
        const Outcome o = run_dis(args);
        EXPECT_EQ(o.status, 0) << load << ": " << o.err;
        EXPECT_EQ(o.out, PROG_SOURCE) << load;
    }
    // A bare number is decimal.
    EXPECT_NE(run_dis({"--load", "4000", path("prog.bin")}).out.find("ORG     $0FA0"), std::string::npos);
    // The extension has to be recognised in upper case as well.
    fs::copy_file(path("prog.bin"), path("UPPER.BIN"));
    EXPECT_EQ(run_dis({"--load", "$4000", path("UPPER.BIN")}).status, 0);
}

TEST_F(DisCommandLine, DataRangesForceDbLines) {
    // Uses both spellings of the option at once. The ranges 4000h-4001h and 4002h adjoin, and
    // their bytes come out in one DB line instead of LIA and RTN.
    const Outcome o = run_dis({"--data", "$4000:2", "--data=$4002:1", path("prog.hex")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out,
              "             ORG     $4000\n"
              "             DB      $02,$05,$37           ; 4000: 02 05 37\n");
}

TEST_F(DisCommandLine, RefusalsGiveOneLineAndStatusOne) {
    // A directory whose extension is accepted, so the run gets as far as reading and fails there.
    fs::create_directory(path("dir.hex"));
    write_file(path("prog.txt"), "x");
    struct Refusal {
        std::vector<std::string> args;
        // A part of the message, looked up with find, not the whole line.
        std::string fault;
    };
    // The numeric cases sit just past a limit: 65536 is one above FFFFh, and $FFFF:2 would need a
    // byte at 10000h.
    const std::vector<Refusal> refusals = {
        {{}, "no object file given"},
        {{path("prog.hex"), path("prog.hex")}, "more than one object file"},
        {{"--frobnicate", path("prog.hex")}, "unknown option '--frobnicate'"},
        {{path("prog.hex"), "--load"}, "needs a value"},
        {{path("prog.bin")}, "needs --load ADDR"},
        {{"--load", "$4000", path("prog.hex")}, "--load applies to .bin objects only"},
        {{"--load", "$G000", path("prog.bin")}, "bad address '$G000'"},
        {{"--load", "65536", path("prog.bin")}, "bad address '65536'"},
        {{"--data", "$4000", path("prog.hex")}, "--data needs ADDR:LEN"},
        {{"--data", "$4000:0", path("prog.hex")}, "names no bytes"},
        {{"--data", "$FFFF:2", path("prog.hex")}, "runs past $FFFF"},
        {{"--data", "$4000:x", path("prog.hex")}, "bad address or length"},
        {{path("prog.txt")}, "cannot tell the format"},
        // The system's reason: the opening or the reading failed.
        {{path("missing.hex")}, "cannot open '" + path("missing.hex") + "': No such file or directory"},
        {{path("dir.hex")}, "cannot read '" + path("dir.hex") + "': Is a directory"},
        {{"-o", path("no/such/dir/out.asm"), path("prog.hex")},
         "cannot write '" + path("no/such/dir/out.asm") + "': No such file or directory"},
        // Control characters in an argument are shown escaped, so that the
        // message stays one line.
        {{"--fro\nb", path("prog.hex")}, "unknown option '--fro\\x0Ab'"},
        {{"--load", "1\t2", path("prog.bin")}, "bad address '1\\x092'"},
        {{path("new\nline.hex")}, "new\\x0Aline.hex"},
    };
    for (const Refusal& r : refusals) {
        const Outcome o = run_dis(r.args);
        EXPECT_EQ(o.status, 1) << r.fault;
        EXPECT_EQ(o.out, "") << r.fault;
        EXPECT_EQ(line_count(o.err), 1u) << o.err;
        EXPECT_TRUE(o.err.starts_with("kestrive-dis: ")) << o.err;
        EXPECT_NE(o.err.find(r.fault), std::string::npos) << "wanted '" << r.fault << "' in: " << o.err;
    }
}

// A damaged object of each text format: the file, the line and the fault
// in one message, exit 1, and no output file.
TEST_F(DisCommandLine, DamagedObjectsWriteNothing) {
    struct Damaged {
        std::string name;
        std::string text;
        std::string message;
    };
    // Where a checksum is not the fault under test it is kept right: type.hex sums to 83h and ends
    // in 7D, so only the record type can be refused. In over.hex the first record fills 4000h to
    // 4002h and the second gives 4002h again. In cut.hex two bytes follow the type, and the last
    // counts as the checksum, leaving one data byte.
    const std::vector<Damaged> files = {
        {"sum.hex", ":03400000020537FF\r\n:00000001FF\r\n", "line 1: bad checksum FF, the record needs 7F"},
        {"digit.hex", ":0340000002G5377F\r\n:00000001FF\r\n", "line 1: bad hex digit 'G'"},
        {"type.hex", ":034000020205377D\r\n:00000001FF\r\n",
         "line 1: wrong record type 02 (only 00 data and 01 end of file are read)"},
        {"over.hex", ":034000000205377F\r\n:01400200FFBE\r\n:00000001FF\r\n",
         "line 2: bytes at $4002 overlap bytes given before"},
        {"cut.hex", ":034000000205\r\n:00000001FF\r\n",
         "line 1: truncated record: its count is 3 data bytes, the line holds 1"},
        {"sum.dmp", "4000 : 02 05 37 : 3D\r\n", "line 1: bad line sum 3D, the bytes sum to 3E"},
        {"cut.dmp", "4000 : 02 05 37 : 3E\r\n4003 : 02\r\n", "line 2: truncated line: the line sum is missing"},
        {"sum.pbf", "P.BIN,16384,16386,0\r\n020537,63\r\n", "line 2: bad line sum 63, the bytes sum to 62"},
    };
    for (const Damaged& f : files) {
        write_file(path(f.name), f.text);
        const Outcome o = run_dis({"-o", path("out.asm"), path(f.name)});
        EXPECT_EQ(o.status, 1) << f.name;
        EXPECT_EQ(o.err, "kestrive-dis: " + path(f.name) + ": " + f.message + "\n");
        EXPECT_EQ(o.out, "");
        // The directory starts without out.asm, so its presence here would mean that a run created
        // it.
        EXPECT_FALSE(fs::exists(path("out.asm"))) << f.name;
    }
}

// After a failed write only a plain file is taken away; a pipe, a link and
// what the link leads to stay.
TEST_F(DisCommandLine, FailedOutputRemovesOnlyAPlainFile) {
    write_file(path("partial.asm"), "             ORG     $40");
    EXPECT_TRUE(kestrive::remove_partial_output(path("partial.asm")));
    EXPECT_FALSE(fs::exists(path("partial.asm")));

    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(kestrive::remove_partial_output(path("pipe")));
    EXPECT_TRUE(fs::is_fifo(path("pipe")));

    write_file(path("target.asm"), "kept");
    fs::create_symlink(path("target.asm"), path("link.asm"));
    EXPECT_FALSE(kestrive::remove_partial_output(path("link.asm")));
    // is_symlink looks at the link itself, whereas exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(path("link.asm")));
    EXPECT_EQ(read_file(path("target.asm")), "kept");

    // The whole program: a write that fails through a link to a full
    // device ends with status 1 and leaves the link where it was.
    if (fs::is_character_file("/dev/full")) {
        // The device can be opened but refuses writes, so the failure comes after the output was
        // opened, unlike the missing directory among the refusals.
        fs::create_symlink("/dev/full", path("full.asm"));
        const Outcome o = run_dis({"-o", path("full.asm"), path("prog.hex")});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "kestrive-dis: cannot write '" + path("full.asm") + "': No space left on device\n");
        EXPECT_TRUE(fs::is_symlink(path("full.asm")));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST_F(DisCommandLine, PbfExecuteAddressBecomesStart) {
    // The header's last field, 16384, is 4000h and appears as the START line. The line sum is
    // decimal: 2+5+55 = 62.
    write_file(path("p.pbf"), "PROG.EXE,16384,16386,16384\r\n020537,62\r\n\x1A");
    const Outcome o = run_dis({path("p.pbf")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out.starts_with("             START   $4000\n             ORG     $4000\n")) << o.out;
    // With 0 in the last field and a .BIN name in the header, no START line is written.
    write_file(path("q.pbf"), "PROG.BIN,16384,16386,0\r\n020537,62\r\n\x1A");
    EXPECT_EQ(run_dis({path("q.pbf")}).out, PROG_SOURCE);
}

TEST_F(DisCommandLine, HelpGoesToStandardOutput) {
    const Outcome o = run_dis({"--help"});
    // Help succeeds although no object file is given, which is otherwise refused with status 1.
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out.starts_with("usage: kestrive-dis")) << o.out;
}

}  // namespace
