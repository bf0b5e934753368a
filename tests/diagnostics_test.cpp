// The lines on standard error: their form, the escapes that keep a name on
// one line, the hints of the range errors, and the system's reason when a
// file cannot be opened or created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "base/diagnostics.h"
#include "support/run_program.h"

using namespace kestrive;
using namespace kestrive::testing;

namespace {

TEST(DiagnosticLines, ErrorWithDetailAndNote) {
    std::ostringstream console;
    std::ostringstream errors;
    Diagnostics d;
    d.set_stream(&errors, &console);
    EXPECT_EQ(ERR_ILLEGAL_IF_ENDIF, d.raise(ERR_ILLEGAL_IF_ENDIF, "the source ends inside an IF block"));
    d.set_note("lib/part.inc", 7, "this IF has no ENDIF");
    d.line_error("prog.asm", 12, ERR_ILLEGAL_IF_ENDIF, "Illegal [if] - [endif]", "unused fallback");
    EXPECT_EQ("prog.asm:12: error 024: Illegal [if] - [endif]: the source ends inside an IF block\n"
              "lib/part.inc:7: note: this IF has no ENDIF\n",
              errors.str());
}

TEST(DiagnosticLines, FallbackDetailAfterClearAndTheLinelessForms) {
    std::ostringstream errors;
    Diagnostics d;
    d.set_stream(&errors);
    d.raise(ERR_UNDEFINED_LABEL, "stale detail");
    d.set_note("a.asm", 1, "stale note");
    d.clear();
    d.line_error("a.asm", 3, ERR_ILLEGAL_OPERAND, "Illegal Operand", "in 'NOP'");
    d.error("File Create Error.", "cannot create 'x.lst': Permission denied");
    d.warning("no object file written: the program has no bytes");
    d.line_warning("a.asm", 4, "blank inside operand removed: '1 2' read as '12'");
    EXPECT_EQ("a.asm:3: error 009: Illegal Operand: in 'NOP'\n"
              "kestrive: error: File Create Error.: cannot create 'x.lst': Permission denied\n"
              "kestrive: warning: no object file written: the program has no bytes\n"
              "a.asm:4: warning: blank inside operand removed: '1 2' read as '12'\n",
              errors.str());
}

TEST(DiagnosticText, ControlBytesAreEscapedOtherBytesKept) {
    EXPECT_EQ("'a\\nb\\rc\\td\\x01\\x7F'", quoted("a\nb\rc\td\x01\x7f"));
    EXPECT_EQ("'\xEF\xBB\xBF \\ x'", quoted("\xEF\xBB\xBF \\ x"));
    EXPECT_EQ("src\\ndir/prog.asm", one_line("src\ndir/prog.asm"));
    // The disassembler's and the simulator's form: every control byte as
    // \xNN, bytes from 80h up kept.
    EXPECT_EQ("a\\x0Ab\\x0Dc\\x09d\\x01\\x7F\\x1F \xEF~", hex_escaped("a\nb\rc\td\x01\x7f\x1f \xEF~"));
    EXPECT_EQ("", hex_escaped(""));
}

TEST(DiagnosticText, AddressesAsTheMapShowsThem) {
    EXPECT_EQ("0005h", hex_address(5));
    EXPECT_EQ("3FFFh", hex_address(0x3FFF));
    EXPECT_EQ("10000h", hex_address(0x10000));
}

struct RangeCase {
    const char* name;
    const char* line;     // assembled at 4000h
    const char* detail;   // empty: the line assembles
};

class RangeDetails : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeDetails, NameTheTargetTheDistanceAndWhatToUse) {
    const RangeCase& c = GetParam();
    TempDir dir;
    write_file(dir.path() / "prog.asm", std::string("        ORG     $4000\n        ") + c.line + "\n");
    RunResult result = run_kestrive(dir.path(), {"prog.asm", "/b"});
    const std::string detail = c.detail;
    if (detail.empty()) {
        EXPECT_EQ(0, result.status);
        EXPECT_EQ("", result.errors);
    } else {
        EXPECT_EQ(1, result.status);
        EXPECT_EQ("prog.asm:2: error 018: Operand Range Over: " + detail + "\n", result.errors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, RangeDetails,
    ::testing::Values(
        RangeCase{"p_behind", "JRP     $3FF0",
                  "target 3FF0h lies 16 bytes behind the instruction at 4000h; JRP jumps forwards only: use JRM"},
        RangeCase{"p_one_behind", "JRP     $3FFF",
                  "target 3FFFh lies 1 byte behind the instruction at 4000h; JRP jumps forwards only: use JRM"},
        RangeCase{"p_itself", "JRNZP   $4000",
                  "target 4000h is the instruction's own address; JRNZP jumps forwards only: use JRNZM"},
        RangeCase{"p_256_ahead", "JRNZP   $4100", ""},
        RangeCase{"p_257_ahead", "JRCP    $4101",
                  "target 4101h lies 257 bytes ahead of the instruction at 4000h; 256 bytes at most: use JPC"},
        RangeCase{"m_itself", "JRZM    $4000", ""},
        RangeCase{"m_254_back", "JRNCM   $3F02", ""},
        RangeCase{"m_255_back", "JRM     $3F01",
                  "target 3F01h lies 255 bytes behind the instruction at 4000h; 254 bytes at most: use JP"},
        RangeCase{"loop_ahead", "LOOP    $4005",
                  "target 4005h lies 5 bytes ahead of the instruction at 4000h; LOOP jumps backwards only"},
        RangeCase{"imm8", "LIA     255+1", "'255+1' is 256, at most 255"},
        RangeCase{"lp6", "LP      64", "'64' is 64, at most 63"},
        RangeCase{"cal13", "CAL     $2000", "'$2000' is 8192, at most 8191"}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// A listing or object file that cannot be written in full (here: a name
// that leads to /dev/full, where every write fails) fails the run after the
// console's last line. No object file is left behind, and the link the user
// made (and the device it leads to) stays as it was.
TEST(SystemReasons, FullDeviceFailsTheRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string complete = "KESTRIVE Rev 0.05\nInput : prog.asm \n PASS 1 END \n PASS 2 END\n"
                                 "ASSEMBLY COMPLETE, NO ERRORS FOUND\n";
    for (const std::string name : {"prog.lst", "prog.dmp"}) {
        TempDir dir;
        write_file(dir.path() / "prog.asm", "        ORG     $4000\n        RTN\n");
        std::filesystem::create_symlink("/dev/full", dir.path() / name);
        RunResult run = run_kestrive(dir.path(), {"prog.asm"});
        EXPECT_EQ(1, run.status) << name;
        EXPECT_EQ(complete + "File Create Error.\n", run.console) << name;
        EXPECT_EQ("kestrive: error: File Create Error.: cannot write '" + name + "': No space left on device\n",
                  run.errors);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / name)) << name;
        if (name == "prog.lst") {
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "prog.dmp"));
        }
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}

// Permission checks do not bind the superuser: run as root, the program is
// started under the unprivileged user id 65534 instead, so that the
// read-only directory and the unreadable source refuse it as they would any
// ordinary user.
TEST(SystemReasons, ReadOnlyDirectoryAndUnreadableSource) {
    const int user = geteuid() == 0 ? 65534 : -1;
    TempDir dir;
    namespace fs = std::filesystem;
    write_file(dir.path() / "ro" / "prog.asm", "        ORG     $4000\n        RTN\n");
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(dir.path() / "ro" / "prog.asm", fs::perms(0644));
    ASSERT_EQ(0, chmod((dir.path() / "ro").c_str(), 0555));
    RunResult created = run_kestrive_as(user, dir.path(), {"ro/prog.asm"});
    chmod((dir.path() / "ro").c_str(), 0755);
    // 126: the ordinary user cannot reach the temporary directory at all.
    if (user >= 0 && created.status == 126) GTEST_SKIP() << "the temporary directory is closed to user " << user;
    EXPECT_EQ(1, created.status);
    EXPECT_EQ("KESTRIVE Rev 0.05\nInput : ro/prog.asm \nFile Create Error.\n", created.console);
    EXPECT_EQ("kestrive: error: File Create Error.: cannot create 'ro/prog.lst': Permission denied\n", created.errors);
    EXPECT_FALSE(fs::exists(dir.path() / "ro" / "prog.lst"));

    write_file(dir.path() / "secret.asm", "        ORG     $4000\n");
    ASSERT_EQ(0, chmod((dir.path() / "secret.asm").c_str(), 0));
    RunResult opened = run_kestrive_as(user, dir.path(), {"secret.asm"});
    EXPECT_EQ(1, opened.status);
    EXPECT_EQ("kestrive: error: Invalid Source File Name.: cannot open 'secret.asm': Permission denied\n",
              opened.errors);
}

}  // namespace
