// The LCD pictures of a whole run in process: --lcd at each scale read back
// pixel by pixel with libpng, --expect-lcd taking the run's own pictures,
// and the files that --lcd must not write.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pictures/picture.h"
#include "sim/simulator.h"
#include "support/png_pixels.h"
#include "support/run_program.h"

namespace {

using kestrive::testing::TempDir;
using kestrive::testing::read_file;
using kestrive::testing::write_file;

// The letter H in character 0 of a PC-1401 (columns 7F 08 08 08 7F, bit 0
// at the top) with the display switched on.
constexpr const char* HELLO =
    "        ORG     $3800\n"
    "        LIP     $5F\n"
    "        ORIM    $01\n"
    "        OUTC\n"
    "        LIDP    $6000\n"
    "        LIA     $7F\n"
    "        STD\n"
    "        LIDL    $04\n"
    "        STD\n"
    "        LIA     $08\n"
    "        LIDL    $01\n"
    "        STD\n"
    "        LIDL    $02\n"
    "        STD\n"
    "        LIDL    $03\n"
    "        STD\n"
    "        RTN\n";

// The H's dots on the 95 x 7 grid: columns 0 and 4 whole, row 3 between.
bool h_dot(int x, int y) { return x == 0 || x == 4 || (y == 3 && x >= 1 && x <= 3); }

// What one run in process leaves behind: the exit status and the text of both streams, kept apart
// so that a test can demand an empty standard output next to a message.
struct SimRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the simulator's main function on string streams instead of starting a process. args holds
// the arguments alone, without a program name in front, and the status comes back as the return
// value, so a refused command line does not end the test binary.
SimRun simulate(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    SimRun run;
    run.status = kestrive::sim::simulator_main(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The stop line of a HELLO run that ends by its RTN. The 16 steps are the 16 instructions from LIP
// to RTN; ORG is a directive and takes no step. A changed HELLO needs new counts here.
constexpr const char* HELLO_STOP = "stop=returned pc=0000 steps=16 cycles=60\n";

// Draws HELLO at two scales, compares the PNG with h_dot pixel by pixel, then hands the same file
// to --expect-lcd in a second run. The decoder is the test's own support code, so drawing and
// checking are tested apart.
TEST(SimLcd, PngPicturesHoldTheGridAtEachScale) {
    TempDir dir;
    const std::string source = (dir.path() / "hello.asm").string();
    write_file(source, HELLO);
    for (const int scale : {1, 4}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const std::string shot = (dir.path() / ("shot" + std::to_string(scale) + ".png")).string();
        const SimRun run = simulate({"--model", "1401", "--lcd", shot, "--lcd-scale", std::to_string(scale), source});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, HELLO_STOP);
        const kestrive::testing::PngPixels pixels = kestrive::testing::decode_png(read_file(shot));
        ASSERT_EQ(pixels.error, "");
        // A border of one dot round the 95 x 7 grid.
        ASSERT_EQ(pixels.width, static_cast<png_uint_32>(97 * scale));
        // The 7 rows gain one border row above and one below, hence 9. At scale 4 the picture is
        // 388 x 36 pixels.
        ASSERT_EQ(pixels.height, static_cast<png_uint_32>(9 * scale));
        for (png_uint_32 py = 0; py < pixels.height; ++py) {
            for (png_uint_32 px = 0; px < pixels.width; ++px) {
                // The division finds the dot a pixel belongs to, and the -1 moves the border to
                // index -1. At scale 4 pixels 0 to 3 give -1, pixels 4 to 7 give 0, and pixels 384
                // to 387 give 95, the right border.
                const int x = static_cast<int>(px) / scale - 1;
                const int y = static_cast<int>(py) / scale - 1;
                // The bounds must come before h_dot, which answers true for columns 0 and 4 at
                // whatever y it gets: without them the border pixels above and below the H's legs
                // would be expected dark.
                const bool dark = x >= 0 && y >= 0 && x < 95 && y < 7 && h_dot(x, y);
                const kestrive::testing::RgbPixel p = pixels.at(px, py);
                const kestrive::pictures::Rgb want = dark ? kestrive::pictures::LCD_DOT
                                                          : kestrive::pictures::LCD_BACKGROUND;
                // ASSERT, not EXPECT: a shifted picture would otherwise report thousands of the
                // 13968 pixels at scale 4.
                ASSERT_TRUE(p.red == want.red && p.green == want.green && p.blue == want.blue)
                    << "pixel " << px << "," << py;
            }
        }
        // The run's own picture is what it checks against.
        const SimRun check = simulate({"--model", "PC-1401", "--expect-lcd", shot, source});
        // No --lcd-scale is given to the checking run, yet the picture drawn at scale 4 has to
        // match as well as the one at scale 1. The model is also spelled PC-1401 here and 1401
        // above; both name the same machine.
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.out, HELLO_STOP);
    }
}

// A PBM holds the bare grid: the scale of 9 asked for below leaves it at 95 x 7, with no border.
// The upper-case .PBM shows that the format is chosen from the extension in either letter case.
TEST(SimLcd, PbmPictureIsTheGridAndChecksItsOwnRun) {
    TempDir dir;
    const std::string source = (dir.path() / "hello.asm").string();
    write_file(source, HELLO);
    const std::string shot = (dir.path() / "shot.PBM").string();
    ASSERT_EQ(simulate({"--model", "1401", "--lcd", shot, "--lcd-scale", "9", source}).status, 0);
    std::string error;
    const std::optional<kestrive::Grid> grid = kestrive::pictures::read_pbm(read_file(shot), error);
    ASSERT_TRUE(grid) << error;
    ASSERT_EQ(grid->width, 95);
    ASSERT_EQ(grid->height, 7);
    // EXPECT lets the loop go on, so that a failure lists the wrong dots of this small grid with
    // their coordinates.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 95; ++x) EXPECT_EQ(grid->dark(x, y), h_dot(x, y)) << x << "," << y;
    EXPECT_EQ(simulate({"--model", "1401", "--expect-lcd", shot, source}).status, 0);

    // Against another model's picture the size is wrong: bad input.
    const SimRun other = simulate({"--model", "1350", "--expect-lcd", shot, source});
    // Status 1 with nothing on the standard output: the size mismatch is reported in place of the
    // stop line, not after it.
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("the picture is 95 x 7 dots, the LCD of the PC-1350 150 x 32"), std::string::npos)
        << other.err;
}

TEST(SimLcd, PictureThatCannotBeWrittenFailsTheRunAfterItsOutput) {
    TempDir dir;
    const std::string source = (dir.path() / "hello.asm").string();
    write_file(source, HELLO);
    // The directory "no" is not created, so opening the picture for writing fails whatever rights
    // the test runs with.
    const std::string shot = (dir.path() / "no" / "shot.png").string();
    const SimRun run = simulate({"--model", "1401", "--lcd", shot, source});
    EXPECT_EQ(run.status, 1);
    // The stop line is there in spite of status 1: a lost picture does not take the results of the
    // finished run with it.
    EXPECT_EQ(run.out, HELLO_STOP);
    EXPECT_EQ(run.err, "kestrive-sim: --lcd " + shot + ": cannot write picture '" + shot +
                           "': No such file or directory\n");
}

TEST(SimLcd, PictureNeverOverwritesWhatTheRunReads) {
    TempDir dir;
    const std::string source = (dir.path() / "hello.asm").string();
    write_file(source, HELLO);
    const std::string drawn = (dir.path() / "drawn.pbm").string();
    // The body of a plain PBM: 95 digits a row, 1 for a dark dot and 0 for a light one.
    std::string drawn_text;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 95; ++x) drawn_text += h_dot(x, y) ? "1 " : "0 ";
        drawn_text += '\n';
    }
    write_file(drawn, "P1\n95 7\n" + drawn_text);
    // Kept to compare the bytes at the end; the message alone would not show that the file was
    // left as it was.
    const std::string before = read_file(drawn);
    // The same file through another name: "./" inside the path.
    const std::string other_name = (dir.path() / "." / "drawn.pbm").string();
    // The two paths differ as text but lead to one file, so a plain comparison of the strings
    // would let the picture through.
    const SimRun run = simulate({"--model", "1401", "--expect-lcd", drawn, "--lcd", other_name, source});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kestrive-sim: --lcd " + other_name + ": the picture would overwrite the picture of "
                           "--expect-lcd " + drawn + "\n");
    EXPECT_EQ(read_file(drawn), before);

    // A source named like a picture is the program, and is kept too.
    const std::string odd = (dir.path() / "hello.png").string();
    // The .png name makes the path acceptable to --lcd, while its content is assembler source that
    // the same run reads as its program.
    write_file(odd, HELLO);
    const SimRun own = simulate({"--model", "1401", "--lcd", odd, odd});
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(own.err, "kestrive-sim: --lcd " + odd + ": the picture would overwrite the program " + odd + "\n");
    EXPECT_EQ(read_file(odd), HELLO);
}

}  // namespace
