// The assembler as a library: one call turns a source into its image, its
// load and execute addresses and its map, and leaves the same listing,
// object file and console text behind as the kestrive command.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "run/assemble.h"
#include "support/run_program.h"

namespace {

using kestrive::AssembledProgram;
using kestrive::assemble_source;
using namespace kestrive::testing;

const char* const PROGRAM =
    "        ORG     $4000\n"
    "        START   MAIN\n"
    "TABLE:  DB      1,2\n"
    "MAIN:   LIA     5\n"
    "        RTN\n";

TEST(AssembleSource, GivesImageAddressesAndMap) {
    TempDir dir;
    write_file(dir.path() / "prog.asm", PROGRAM);
    std::ostringstream console;
    std::ostringstream errors;
    AssembledProgram program;
    ASSERT_EQ(assemble_source((dir.path() / "prog.asm").string(), console, errors, program), 0) << console.str();

    // DB 1,2 then LIA 5 (02 05) and RTN (37).
    EXPECT_EQ(program.image, (std::vector<std::uint8_t>{0x01, 0x02, 0x02, 0x05, 0x37}));
    EXPECT_EQ(program.load_address, 0x4000);
    EXPECT_TRUE(program.start_seen);
    EXPECT_EQ(program.exec_address, 0x4002);
    ASSERT_EQ(program.map.size(), 2u);
    EXPECT_EQ(program.map[0].name, "TABLE");
    EXPECT_EQ(program.map[0].value, 0x4000);
    EXPECT_EQ(program.map[1].name, "MAIN");
    EXPECT_EQ(program.map[1].value, 0x4002);
}

TEST(AssembleSource, WithoutStartRunsFromTheLoadAddress) {
    TempDir dir;
    write_file(dir.path() / "prog.asm", "        ORG     $8000\n        NOPW\n");
    std::ostringstream console;
    std::ostringstream errors;
    AssembledProgram program;
    ASSERT_EQ(assemble_source((dir.path() / "prog.asm").string(), console, errors, program), 0) << console.str();
    EXPECT_FALSE(program.start_seen);
    EXPECT_EQ(program.load_address, 0x8000);
    EXPECT_EQ(program.exec_address, 0x8000);
    EXPECT_EQ(program.image, (std::vector<std::uint8_t>{0x4D}));
}

// The library call and the command leave byte-identical files and print
// the same console text (the same path, since both name it).
TEST(AssembleSource, WritesWhatTheCommandWrites) {
    TempDir dir;
    const auto source = dir.path() / "prog.asm";
    write_file(source, PROGRAM);

    std::ostringstream console;
    std::ostringstream errors;
    AssembledProgram program;
    ASSERT_EQ(assemble_source(source.string(), console, errors, program), 0);
    const std::vector<std::string> files_by_call = list_files(dir.path());
    const std::string listing = read_file(dir.path() / "prog.lst");
    const std::string object = read_file(dir.path() / "prog.dmp");
    std::filesystem::remove(dir.path() / "prog.lst");
    std::filesystem::remove(dir.path() / "prog.dmp");

    const RunResult command = run_kestrive(dir.path(), {source.string()});
    ASSERT_EQ(command.status, 0);
    EXPECT_EQ(files_by_call, list_files(dir.path()));
    EXPECT_EQ(listing, read_file(dir.path() / "prog.lst"));
    EXPECT_EQ(object, read_file(dir.path() / "prog.dmp"));
    EXPECT_EQ(console.str(), command.console);
}

TEST(AssembleSource, FailureLeavesTheProgramEmpty) {
    TempDir dir;
    write_file(dir.path() / "bad.asm", "        ORG     $4000\n        LIA     NOWHERE\n");
    std::ostringstream console;
    std::ostringstream errors;
    AssembledProgram program;
    program.load_address = 0x1234;
    EXPECT_EQ(assemble_source((dir.path() / "bad.asm").string(), console, errors, program), 1);
    EXPECT_TRUE(program.image.empty());
    EXPECT_TRUE(program.map.empty());
    EXPECT_EQ(program.load_address, 0x1234);
    EXPECT_NE(console.str().find("NOWHERE"), std::string::npos) << console.str();
    // The diagnostics go to their own stream, naming the file, line and name.
    EXPECT_EQ(errors.str(), (dir.path() / "bad.asm").string() + ":2: error 015: Undefined LABEL: 'NOWHERE' is not defined\n");

    EXPECT_EQ(assemble_source((dir.path() / "missing.asm").string(), console, errors, program), 1);
    EXPECT_NE(console.str().find("Invalid Source File Name."), std::string::npos);
}

}  // namespace

namespace {

using kestrive::assemble_in_memory;

// In memory: the same image and map as the command, no file written, no
// console text, and standard error as the command writes it.
TEST(AssembleInMemory, WritesNothingAndReportsAsTheCommandDoes) {
    TempDir dir;
    const auto source = dir.path() / "prog.asm";
    write_file(source, PROGRAM);
    std::ostringstream errors;
    AssembledProgram program;
    ASSERT_EQ(assemble_in_memory(source.string(), {}, errors, program), 0);
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"prog.asm"});
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(program.image, (std::vector<std::uint8_t>{0x01, 0x02, 0x02, 0x05, 0x37}));
    EXPECT_EQ(program.exec_address, 0x4002);

    // A failure: exactly the diagnostics of `kestrive bad.asm`, no files.
    const auto bad = dir.path() / "bad.asm";
    write_file(bad, "        ORG     $4000\n        LIA     NOWHERE\n");
    std::ostringstream bad_errors;
    AssembledProgram untouched;
    EXPECT_EQ(assemble_in_memory(bad.string(), {}, bad_errors, untouched), 1);
    EXPECT_TRUE(untouched.image.empty());
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"bad.asm", "prog.asm"}));
    const RunResult command = run_kestrive(dir.path(), {bad.string()});
    EXPECT_EQ(bad_errors.str(), command.errors);
}

// NAME=VALUE definitions reach the assembler with kestrive's rules.
TEST(AssembleInMemory, DefinitionsAsOnTheCommandLine) {
    TempDir dir;
    const auto source = dir.path() / "prog.asm";
    write_file(source, "        ORG     $4000\n        LIA     N\n");
    std::ostringstream errors;
    AssembledProgram program;
    ASSERT_EQ(assemble_in_memory(source.string(), {"N=0x2A"}, errors, program), 0) << errors.str();
    EXPECT_EQ(program.image, (std::vector<std::uint8_t>{0x02, 0x2A}));  // LIA 2A
    std::ostringstream refused;
    EXPECT_EQ(assemble_in_memory(source.string(), {"N=1", "N=2"}, refused, program), 1);
    EXPECT_EQ(refused.str(), "kestrive: error: Invalid /SET name.: 'N=2': 'N' is defined by an earlier argument\n");
}

}  // namespace
