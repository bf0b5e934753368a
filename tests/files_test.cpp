// Whole files read and written with the system's reason for a failure, and
// the identity of two paths, by which kestrive-dis refuses to write its
// source over the object it reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using kestrive::FileFailure;
using kestrive::testing::read_file;
using kestrive::testing::TempDir;
using kestrive::testing::write_file;

// The calls return an optional FileFailure that is empty on success, so each check first asserts
// that it holds a value and then reads the step and the errno value kept as reason.
TEST(WholeFiles, FailuresNameTheStepAndTheReason) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing.hex").string();
    const std::string folder = (dir.path() / "dir.hex").string();
    fs::create_directory(folder);
    std::string contents = "left";

    std::optional<FileFailure> failure = kestrive::read_whole_file(missing, contents);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, "open");
    EXPECT_EQ(failure->reason, ENOENT);
    EXPECT_EQ(kestrive::describe_failure(*failure, "missing.hex"),
              "cannot open 'missing.hex': No such file or directory");
    // The failure carries no path: the same one is described here under another name, and the
    // optional third argument goes in front of the quoted name.
    EXPECT_EQ(kestrive::describe_failure(*failure, "a.sim", "argument file"),
              "cannot open argument file 'a.sim': No such file or directory");

    // A directory opens on this system, but holds no bytes to read.
    for (const auto& result : {kestrive::read_whole_file(folder, contents), kestrive::check_readable(folder)}) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->step, "read");
        EXPECT_EQ(result->reason, EISDIR);
    }
    EXPECT_EQ(kestrive::check_readable(missing)->step, "open");

    // The directory "no" is never created, so the file cannot even be created; the step is still
    // "write", not "open".
    failure = kestrive::write_whole_file((dir.path() / "no" / "out.asm").string(), "x");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, "write");
    EXPECT_EQ(failure->reason, ENOENT);
}

TEST(WholeFiles, WrittenAndReadBackByteForByte) {
    TempDir dir;
    const std::string path = (dir.path() / "out.asm").string();
    // The longer old text would leave its tail behind the new bytes if the write did not truncate
    // the file.
    write_file(path, "a much longer text than the one that replaces it");
    // The explicit length is needed because the leading NUL would otherwise end the string at
    // once. CR, LF and 1Ah are bytes that a text mode could alter.
    const std::string bytes("\0\r\n\x1A end", 7);
    EXPECT_FALSE(kestrive::write_whole_file(path, bytes));
    // Read first with the test's own helper, so that an error made alike in writing and reading
    // cannot cancel out.
    EXPECT_EQ(read_file(path), bytes);
    std::string back;
    EXPECT_FALSE(kestrive::read_whole_file(path, back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(kestrive::check_readable(path));
}

// One file by every way of reaching it; a copy, a missing path and a
// dangling link are other files.
TEST(WholeFiles, SameFileByIdentity) {
    TempDir dir;
    const fs::path object = dir.path() / "prog.hex";
    write_file(object, ":00000001FF\r\n");
    // Equal contents under another name: comparing bytes would wrongly call this the same file.
    write_file(dir.path() / "copy.hex", ":00000001FF\r\n");
    // The path through "sub/.." resolves only while this directory exists.
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(object, dir.path() / "soft.asm");
    fs::create_symlink(dir.path() / "soft.asm", dir.path() / "soft2.asm");
    // A hard link is a directory entry of its own, so resolving symbolic links alone would not
    // match it to the object.
    fs::create_hard_link(object, dir.path() / "hard.asm");
    fs::create_symlink(dir.path() / "gone.hex", dir.path() / "dangling.asm");

    const std::string name = object.string();
    for (const fs::path& same : {object, dir.path() / "sub" / ".." / "prog.hex", dir.path() / "soft.asm",
                                 dir.path() / "soft2.asm", dir.path() / "hard.asm"}) {
        EXPECT_TRUE(kestrive::same_file(same.string(), name)) << same;
        EXPECT_TRUE(kestrive::same_file(name, same.string())) << same;
    }
    // out.asm is never created, like an output not yet written.
    for (const fs::path& other : {dir.path() / "copy.hex", dir.path() / "out.asm", dir.path() / "dangling.asm",
                                  dir.path() / "sub"}) {
        EXPECT_FALSE(kestrive::same_file(other.string(), name)) << other;
    }
    // Both strings are equal, so a shortcut comparing path text would fail here.
    EXPECT_FALSE(kestrive::same_file((dir.path() / "a").string(), (dir.path() / "a").string()))
        << "a path that leads to no file is no file";
}

}  // namespace
