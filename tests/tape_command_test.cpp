// kestrive-tape's command line, run in-process: programs written as WAV and
// .tap files and read back, every sample format a recording may come in,
// the faults of a tape with their messages and exit status, odd files, and
// the options' checks.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "objects/object_reader.h"
#include "support/run_program.h"
#include "support/tape_recording.h"
#include "tape/stream.h"
#include "tapecmd/tape_command.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrive::testing;
using kestrive::tapecmd::tape_main;
using Bytes = std::vector<std::uint8_t>;

struct TapeRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kestrive-tape in dir (paths in the arguments are relative to it).
TapeRun tape(const TempDir& dir, std::vector<std::string> arguments) {
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    std::ostringstream out;
    std::ostringstream err;
    TapeRun run;
    run.status = tape_main(arguments, out, err);
    fs::current_path(before);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const Bytes NEW_EXAMPLE = {0x76, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x14, 0x5F, 0x1F, 0x00, 0x00, 0x00,
                           0x00, 0x83, 0x00, 0x00, 0x20, 0x0D, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0x33};
const Bytes OLD_EXAMPLE = {0x26, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25, 0x15, 0x5F, 0x21, 0x00, 0x00,
                           0x00, 0x00, 0x83, 0x00, 0x00, 0x20, 0x0D, 0x12, 0x34, 0x56, 0xF0};

std::uint32_t u32_at(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
           static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}
std::uint16_t u16_at(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

TEST(TapeCommand, WorkedExamplesAsTapFiles) {
    TempDir dir;
    write_file(dir.path() / "ab.bin", as_text({0x12, 0x34, 0x56}));
    TapeRun run = tape(dir, {"--model", "PC-1401", "--addr", "$3800", "--name", "AB", "-o", "new.tap", "ab.bin"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(as_text(NEW_EXAMPLE), read_file(dir.path() / "new.tap"));
    run = tape(dir, {"--model=1251", "--addr=0x3800", "--name=ab", "-o", "old.tap", "ab.bin"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(as_text(OLD_EXAMPLE), read_file(dir.path() / "old.tap"));
    // Read back: the one result line, and an Intel HEX file named after
    // the tape beside it.
    run = tape(dir, {"new.tap"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("name=AB addr=3800 length=3 series=new\n", run.out);
    // The object writers' text: CR LF, and Ctrl-Z at the end.
    EXPECT_EQ(":0338000012345629\r\n:00000001FF\r\n\x1A", read_file(dir.path() / "AB.hex"));
    run = tape(dir, {"-o", "back.bin", "old.tap"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("name=AB addr=3800 length=3 series=old\n", run.out);
    EXPECT_EQ(as_text({0x12, 0x34, 0x56}), read_file(dir.path() / "back.bin"));
}

// The WAV: the canonical 44-byte header, mono PCM at the rate and bits
// asked for, one sample per 1/rate s of the cells, the levels of the
// format; and read back to the same stream as the .tap.
TEST(TapeCommand, WavHeaderSamplesAndRoundTrip) {
    TempDir dir;
    write_file(dir.path() / "ab.bin", as_text({0x12, 0x34, 0x56}));
    // 1401: 500 lead cells, 19 bytes of 16 cells, 6 of 13, a tail of 4.
    const std::size_t cells = 500 + 19 * 16 + 6 * 13 + 4;
    for (unsigned bits : {8u, 16u}) {
        for (unsigned rate : {8000u, 11025u, 44100u, 96000u}) {
            const std::string what = std::to_string(bits) + " bits at " + std::to_string(rate);
            TapeRun run = tape(dir, {"--model", "1401", "--addr", "$3800", "--name", "AB", "--rate", std::to_string(rate),
                                 "--bits", std::to_string(bits), "-o", "ab.wav", "ab.bin"});
            ASSERT_EQ(0, run.status) << what << run.err;
            const std::string wav = read_file(dir.path() / "ab.wav");
            const std::size_t frames = (cells * rate + 499) / 500;
            const std::size_t data = frames * bits / 8;
            // A chunk of odd size is padded to an even one.
            ASSERT_EQ(44 + data + data % 2, wav.size()) << what;
            EXPECT_EQ("RIFF", wav.substr(0, 4));
            EXPECT_EQ(wav.size() - 8, u32_at(wav, 4));
            EXPECT_EQ("WAVEfmt ", wav.substr(8, 8));
            EXPECT_EQ(16u, u32_at(wav, 16));
            EXPECT_EQ(1, u16_at(wav, 20));  // PCM
            EXPECT_EQ(1, u16_at(wav, 22));  // mono
            EXPECT_EQ(rate, u32_at(wav, 24));
            EXPECT_EQ(rate * bits / 8, u32_at(wav, 28));
            EXPECT_EQ(bits / 8, u16_at(wav, 32));
            EXPECT_EQ(bits, u16_at(wav, 34));
            EXPECT_EQ("data", wav.substr(36, 4));
            EXPECT_EQ(data, u32_at(wav, 40));
            // The first sample is the high level; the last cell is silence.
            if (bits == 8) {
                EXPECT_EQ('\xDA', wav[44]);
                EXPECT_EQ('\x80', wav[44 + data - 1]);
            } else {
                EXPECT_EQ(22937, static_cast<std::int16_t>(u16_at(wav, 44)));
                EXPECT_EQ(0, u16_at(wav, wav.size() - 2));
            }
            run = tape(dir, {"-o", "ab.tap", "ab.wav"});
            ASSERT_EQ(0, run.status) << what << run.err;
            EXPECT_EQ("name=AB addr=3800 length=3 series=new\n", run.out);
            EXPECT_EQ(as_text(NEW_EXAMPLE), read_file(dir.path() / "ab.tap")) << what;
        }
    }
}

// A source is assembled first; the name and the WAV's name come from it.
// A larger program goes through every object format both ways.
TEST(TapeCommand, SourceAndObjectsOfEveryFormat) {
    TempDir dir;
    std::string source = "        ORG     $E030\n";
    for (int i = 0; i < 300; ++i) source += "        LIA     " + std::to_string(i % 256) + "\n";
    source += "        RTN\n";
    write_file(dir.path() / "long.asm", source);
    TapeRun run = tape(dir, {"--model", "1403", "long.asm"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    for (const char* out : {"p.hex", "p.dmp", "p.pbf", "p.bin"}) {
        run = tape(dir, {"-o", out, "long.wav"});
        ASSERT_EQ(0, run.status) << out << run.err;
        EXPECT_EQ("name=long addr=E030 length=601 series=new\n", run.out);
    }
    const kestrive::ObjectReadResult hex = kestrive::read_hex(read_file(dir.path() / "p.hex"));
    ASSERT_TRUE(hex.ok());
    ASSERT_EQ(1u, hex.segments.size());
    EXPECT_EQ(0xE030, hex.segments[0].address);
    ASSERT_EQ(601u, hex.segments[0].bytes.size());
    EXPECT_EQ(0x02, hex.segments[0].bytes[0]);
    EXPECT_EQ(0x37, hex.segments[0].bytes[600]);
    for (const char* object : {"p.dmp", "p.pbf"}) {
        const auto format = kestrive::object_format_of_path(object);
        const kestrive::ObjectReadResult read = kestrive::read_object(*format, read_file(dir.path() / object));
        ASSERT_TRUE(read.ok()) << object;
        EXPECT_EQ(hex.segments, read.segments) << object;
    }
    EXPECT_EQ(std::string(hex.segments[0].bytes.begin(), hex.segments[0].bytes.end()), read_file(dir.path() / "p.bin"));
    // And the objects written again: the same stream as the source made.
    run = tape(dir, {"--model", "1403", "--name", "long", "-o", "a.tap", "long.asm"});
    ASSERT_EQ(0, run.status) << run.err;
    for (const char* object : {"p.hex", "p.dmp", "p.pbf"}) {
        run = tape(dir, {"--model", "1403", "--name", "long", "-o", "b.tap", object});
        ASSERT_EQ(0, run.status) << object << run.err;
        EXPECT_EQ(read_file(dir.path() / "a.tap"), read_file(dir.path() / "b.tap")) << object;
    }
    // A failing assembly: the assembler's diagnostics, exit 1, no WAV.
    write_file(dir.path() / "bad.asm", "        ORG     $4000\n        JP      NOWHERE\n");
    run = tape(dir, {"--model", "1401", "bad.asm"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("bad.asm:2: error 015")) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "bad.wav"));
}

// A recording in each format a sound program may save it in, made by
// libsndfile from the tests' own signal.
void write_recording(const fs::path& path, const std::vector<float>& samples, const Recording& r, int format,
                     bool with_text_chunk = false) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(r.rate);
    info.channels = static_cast<int>(r.channels);
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, file) << sf_strerror(nullptr);
    if (with_text_chunk) sf_set_string(file, SF_STR_TITLE, "a LIST chunk before the data");
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / r.channels));
    sf_close(file);
}

std::vector<FramedByte> framed(const Bytes& stream, bool old_series, unsigned body_second_stops) {
    std::vector<FramedByte> out;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (old_series) out.push_back({stream[i], 4, 5});
        else if (i < 19) out.push_back({stream[i], 1, 5});
        else out.push_back({stream[i], 1, body_second_stops});
    }
    return out;
}

TEST(TapeCommand, EverySampleFormatOfARecording) {
    TempDir dir;
    struct Case {
        const char* what;
        int format;
        unsigned channels;
        unsigned rate;
        bool text_chunk;
    };
    const Case cases[] = {
        {"8-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, false},
        {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, false},
        {"24-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, false},
        {"float stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 32000, false},
        {"extensible 16-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1, 16000, false},
        {"a LIST chunk", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, true},
    };
    for (const Case& c : cases) {
        Recording r;
        r.rate = c.rate;
        r.channels = c.channels;
        r.live = c.channels - 1;
        r.amplitude = 0.5;
        const std::vector<float> samples = record(framed(NEW_EXAMPLE, false, 2), r);
        write_recording(dir.path() / "in.wav", samples, r, c.format, c.text_chunk);
        const TapeRun run = tape(dir, {"-o", "out.tap", "in.wav"});
        ASSERT_EQ(0, run.status) << c.what << ": " << run.err;
        EXPECT_EQ("name=AB addr=3800 length=3 series=new\n", run.out) << c.what;
        EXPECT_EQ(as_text(NEW_EXAMPLE), read_file(dir.path() / "out.tap")) << c.what;
    }
}

// Each fault: its words on standard error, exit 1, and no output file.
TEST(TapeCommand, FaultsOfATape) {
    TempDir dir;
    Bytes bad_sum = NEW_EXAMPLE;
    bad_sum[18] ^= 0x01;
    Bytes bad_end = OLD_EXAMPLE;
    bad_end.back() = 0xF1;
    // The start of an old-series BASIC tape as a PC-1251 saves it: type 20,
    // "A-1", a line 10 of one token, the end mark.
    const Bytes basic = {0x20, 0x00, 0x00, 0x00, 0x00, 0x14, 0x63, 0x15, 0x5F, 0x28, 0xE0, 0x10, 0xDE, 0x00, 0xF0};
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<const char*> words;
    };
    const std::vector<Case> cases = {
        {"checksum", bad_sum, {"checksum error in the header"}},
        {"end mark", bad_end, {"wrong end mark", "F1"}},
        {"cut", Bytes(NEW_EXAMPLE.begin(), NEW_EXAMPLE.begin() + 21), {"ends early", "byte index 21 of 25"}},
        {"empty", {}, {"ends early", "byte index 0"}},
        {"BASIC", basic, {"not machine code", "BASIC", "type 20", "\"A-1\""}},
        {"data", {0x74}, {"ends early"}},
        {"unknown type", {0x6A, 0x00}, {"not machine code", "unknown type 6A"}},
    };
    for (const Case& c : cases) {
        for (bool as_wav : {false, true}) {
            if (as_wav && c.stream.empty()) continue;
            const std::string what = std::string(c.what) + (as_wav ? " (WAV)" : " (.tap)");
            const std::string input = as_wav ? "in.wav" : "in.tap";
            if (as_wav) {
                Recording r;
                r.rate = 11025;
                const bool old = c.stream[0] < 0x40;
                write_recording(dir.path() / input, record(framed(c.stream, old, 2), r), r,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            } else {
                write_file(dir.path() / input, as_text(c.stream));
            }
            const TapeRun run = tape(dir, {"-o", "out.hex", input});
            EXPECT_EQ(1, run.status) << what << ": " << run.err;
            EXPECT_EQ("", run.out) << what;
            EXPECT_EQ(0u, std::count(run.err.begin(), run.err.end(), '\n') - 1) << what << ": " << run.err;
            for (const char* words : c.words) EXPECT_NE(std::string::npos, run.err.find(words)) << what << ": " << run.err;
            if (as_wav && std::string(c.what) == "checksum") {
                EXPECT_NE(std::string::npos, run.err.find(" s: ")) << "the time in the recording: " << run.err;
            }
            EXPECT_FALSE(fs::exists(dir.path() / "out.hex")) << what;
        }
    }
    // The BASIC file as a whole stream: walked to its end, and kept.
    write_file(dir.path() / "basic.tap", as_text(basic));
    TapeRun run = tape(dir, {"-o", "copy.tap", "basic.tap"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("name=A-1 kind=BASIC length=4 series=old\n", run.out);
    EXPECT_EQ(as_text(basic), read_file(dir.path() / "copy.tap"));
    // Silence and noise hold no lead-in.
    Recording r;
    std::vector<float> quiet(44100 * 2, 0.0F);
    write_recording(dir.path() / "quiet.wav", quiet, r, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    run = tape(dir, {"quiet.wav"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("no signal")) << run.err;
}

// Files that are no usable recording are refused with exit 2; a WAV whose
// data chunk is cut is read as far as it goes.
TEST(TapeCommand, OddFiles) {
    TempDir dir;
    Recording r;
    r.rate = 22050;
    const std::vector<float> samples = record(framed(NEW_EXAMPLE, false, 2), r);
    write_recording(dir.path() / "alaw.wav", samples, r, SF_FORMAT_WAV | SF_FORMAT_ALAW);
    TapeRun run = tape(dir, {"alaw.wav"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find("not a PCM WAV file")) << run.err;

    write_file(dir.path() / "empty.wav", "");
    run = tape(dir, {"empty.wav"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find("empty.wav: not a readable WAV file")) << run.err;
    write_file(dir.path() / "text.wav", "this is no WAV file at all, only text\n");
    EXPECT_EQ(2, tape(dir, {"text.wav"}).status);
    EXPECT_EQ(2, tape(dir, {"missing.wav"}).status);
    EXPECT_EQ(2, tape(dir, {"missing.tap"}).status);

    Recording fast = r;
    fast.rate = 4000;
    write_recording(dir.path() / "slow.wav", std::vector<float>(4000, 0.0F), fast, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    run = tape(dir, {"slow.wav"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find("4000 Hz")) << run.err;

    // The data chunk's size says more than the file holds: cut in the
    // lead-in, the signal ends early; whole, it reads.
    write_recording(dir.path() / "whole.wav", samples, r, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string whole = read_file(dir.path() / "whole.wav");
    write_file(dir.path() / "cut.wav", whole.substr(0, 44 + 2 * 22050 / 2));
    run = tape(dir, {"cut.wav"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("ends early")) << run.err;
    write_file(dir.path() / "cut.wav", whole.substr(0, whole.size() - 2 * 22050 / 20));
    run = tape(dir, {"-o", "cut.tap", "cut.wav"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(as_text(NEW_EXAMPLE), read_file(dir.path() / "cut.tap"));

    // A .tap with bytes after its file: read, with a warning.
    write_file(dir.path() / "more.tap", as_text(NEW_EXAMPLE) + "xyz");
    run = tape(dir, {"-o", "more.bin", "more.tap"});
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.err.find("3 bytes after the end")) << run.err;
}

TEST(TapeCommand, WritingOptions) {
    TempDir dir;
    write_file(dir.path() / "ab.bin", as_text({0x12, 0x34, 0x56}));
    write_file(dir.path() / "ab.hex", ":0338000012345629\r\n:00000001FF\r\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* words;
    };
    const Case cases[] = {
        {{"ab.hex"}, "--model MODEL is required"},
        {{"--model", "1500", "ab.hex"}, "unknown model 1500"},
        {{"--model", "PC-1430", "ab.hex"}, "cannot load machine code"},
        {{"--model", "1401", "ab.bin"}, "a .bin program needs --addr"},
        {{"--model", "1401", "--addr", "$3800", "ab.hex"}, "only a .bin program takes a load address"},
        {{"--model", "1401", "--addr", "XYZ", "ab.bin"}, "not an address"},
        {{"--model", "1401", "--rate", "7999", "ab.hex"}, "8000 to 96000"},
        {{"--model", "1401", "--rate", "96001", "ab.hex"}, "8000 to 96000"},
        {{"--model", "1401", "--bits", "24", "ab.hex"}, "8 or 16"},
        {{"--model", "1401", "--lead", "0.2", "ab.hex"}, "0.5 to 60 seconds"},
        {{"--model", "1401", "-o", "ab.mp3", "ab.hex"}, "must end in .wav or .tap"},
        {{"--model", "1401", "--name", "caf\xC3\xA9", "ab.hex"}, "ASCII 20 to 7E"},
        {{"--model", "1401", "--frobnicate", "ab.hex"}, "unknown option --frobnicate"},
        {{"--model", "1401", "ab.hex", "ab.bin"}, "a second input"},
        {{"--model"}, "--model needs a value"},
        {{}, "no input given"},
        {{"--model", "1401", "ab.tap"}, "--model is for writing"},
        {{"-o", "x.asm", "ab.tap"}, "must end in .hex"},
        {{"--model", "1401", "missing.hex"}, "cannot open"},
    };
    write_file(dir.path() / "ab.tap", as_text(NEW_EXAMPLE));
    for (const Case& c : cases) {
        const TapeRun run = tape(dir, c.arguments);
        EXPECT_EQ(2, run.status) << c.words << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.words)) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "ab.wav"));

    // The name: cut to 7 characters with a warning; in the old series, a
    // character without a code is a blank, with a warning.
    TapeRun run = tape(dir, {"--model", "1401", "--name", "LONGNAME1", "-o", "n.tap", "ab.hex"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("is cut to \"LONGNAM\"")) << run.err;
    run = tape(dir, {"n.tap"});
    EXPECT_EQ("name=LONGNAM addr=3800 length=3 series=new\n", run.out);
    run = tape(dir, {"--model", "1251", "--name", "a~b", "-o", "o.tap", "ab.hex"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("no code for \"~\"")) << run.err;
    run = tape(dir, {"o.tap"});
    EXPECT_EQ("name=A B addr=3800 length=3 series=old\n", run.out);

    // An object with gaps: one range, the gaps filled with 00 and named.
    write_file(dir.path() / "gaps.hex", ":024000000102BB\r\n:014005000BAF\r\n:0140080007B0\r\n:00000001FF\r\n");
    run = tape(dir, {"--model", "1401", "-o", "g.tap", "gaps.hex"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("the gap 4002-4004 between the object's runs is filled with 00"))
        << run.err;
    EXPECT_NE(std::string::npos, run.err.find("the gap 4006-4007")) << run.err;
    run = tape(dir, {"-o", "g.bin", "g.tap"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("name=gaps addr=4000 length=9 series=new\n", run.out);
    EXPECT_EQ(as_text({1, 2, 0, 0, 0, 0x0B, 0, 0, 0x07}), read_file(dir.path() / "g.bin"));

    // --invert writes every sample upside down; it still reads. --lead
    // sets the lead-in.
    run = tape(dir, {"--model", "1401", "--rate", "8000", "-o", "up.wav", "ab.hex"});
    ASSERT_EQ(0, run.status);
    run = tape(dir, {"--model", "1401", "--rate", "8000", "--invert", "--lead", "8", "-o", "down.wav", "ab.hex"});
    ASSERT_EQ(0, run.status);
    const std::string up = read_file(dir.path() / "up.wav");
    const std::string down = read_file(dir.path() / "down.wav");
    ASSERT_EQ(up.size() + 3500 * 16, down.size());  // 3500 more lead cells of 16 samples
    const std::size_t shift = 3500 * 16;
    for (std::size_t i = 44; i < up.size(); ++i) {
        const auto u = static_cast<std::uint8_t>(up[i]);
        const auto d = static_cast<std::uint8_t>(down[i + shift]);
        ASSERT_EQ(u == 0xDA ? 0x26 : u == 0x26 ? 0xDA : 0x80, d) << i;
        ASSERT_TRUE(u == 0xDA || u == 0x26 || u == 0x80) << i;
    }
    run = tape(dir, {"down.wav"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("name=ab addr=3800 length=3 series=new\n", run.out);

    // -o - writes the WAV to standard output, and nothing else there.
    run = tape(dir, {"--model", "1401", "--rate", "8000", "-o", "-", "ab.hex"});
    ASSERT_EQ(0, run.status);
    EXPECT_EQ(up, run.out);
    EXPECT_EQ("", run.err);
}

TEST(TapeCommand, HelpAndVersion) {
    TempDir dir;
    TapeRun run = tape(dir, {"--help"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("usage: kestrive-tape --model MODEL"));
    for (const char* option : {"--model", "--name", "--addr", "--rate", "--bits", "--lead", "--invert", "-o OUT"})
        EXPECT_NE(std::string::npos, run.out.find(option)) << option;
    run = tape(dir, {"--version"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("kestrive-tape KESTRIVE Rev "));
}

}  // namespace
