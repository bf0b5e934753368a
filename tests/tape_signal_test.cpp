// The cassette signal: the modulator's cells and samples, round trips
// through the demodulator in memory, and recordings made by the tests' own
// generator with what real recordings have (weak, offset, fast, slow,
// drifting, noisy, inverted, stereo with a dead channel, a long lead-in).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/tape_recording.h"
#include "tape/demodulate.h"
#include "tape/modulate.h"
#include "tape/parse.h"
#include "tape/stream.h"

namespace {

using namespace kestrive::tape;
using kestrive::testing::FramedByte;
using kestrive::testing::Recording;
using Bytes = std::vector<std::uint8_t>;

Model model(const char* name) {
    std::string error;
    return find_model(name, error).value();
}

TapeStream stream_for(const Model& m, const Bytes& program, std::uint16_t address = 0x3800) {
    return build_stream(m, encode_name("T", m.series).block, address, program);
}

Bytes program_of(std::size_t n, unsigned seed = 7) {
    Bytes program(n);
    unsigned x = seed;
    for (std::uint8_t& b : program) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return program;
}

ParseResult demodulate(std::vector<float> samples, unsigned rate, unsigned channels = 1) {
    MemorySamples source(std::move(samples), rate, channels);
    Demodulator demodulator(source);
    return parse_tape(demodulator, ParseGoal::MACHINE_CODE);
}

std::vector<float> as_float(const std::vector<Level>& levels, float amplitude = 0.7F) {
    std::vector<float> out(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) out[i] = amplitude * levels[i];
    return out;
}

TEST(TapeModulator, CellsOfAByteAndOfTheWorkedExample) {
    std::vector<Cell> cells;
    append_nibble(cells, 0x1, 1);
    append_nibble(cells, 0x2, 2);
    using C = Cell;
    // 12 in B13: 0 1000 1  0 0100 11.
    const std::vector<Cell> expected = {C::ZERO, C::ONE, C::ZERO, C::ZERO, C::ZERO, C::ONE, C::ZERO,
                                        C::ZERO, C::ONE, C::ZERO, C::ZERO, C::ONE,  C::ONE};
    EXPECT_EQ(expected, cells);

    const TapeStream stream = stream_for(model("1401"), {0x12, 0x34, 0x56});
    const std::vector<Cell> all = stream_cells(stream, DEFAULT_LEAD_CELLS);
    // 500 lead cells, 19 bytes of 16 cells, 6 of 13, the tail of four.
    ASSERT_EQ(500u + 19 * 16 + 6 * 13 + 4, all.size());
    EXPECT_EQ(std::vector<Cell>(500, C::ONE), std::vector<Cell>(all.begin(), all.begin() + 500));
    // The tail: two 1 cells, the shutdown cell and silence.
    EXPECT_EQ((std::vector<Cell>{C::ONE, C::ONE, C::ONE, C::ONE, C::SHUTDOWN, C::SILENCE}),
              std::vector<Cell>(all.end() - 6, all.end()));
    const TapeStream old = stream_for(model("1251"), {0x12, 0x34, 0x56});
    EXPECT_EQ(500u + 23 * 19 + 4, stream_cells(old, DEFAULT_LEAD_CELLS).size());
    EXPECT_EQ(500u + 19 * 16 + 6 * 14 + 4, stream_cells(stream_for(model("1350"), {1, 2, 3}), 500).size());
}

TEST(TapeModulator, SquareWaveSampledInTheMiddle) {
    using C = Cell;
    const std::vector<Cell> cells = {C::ONE, C::ZERO, C::SHUTDOWN, C::SILENCE};
    // At 8000 Hz a cell is 16 samples: 4000 Hz is + - + -, 2000 Hz + + - -,
    // the shutdown cell one high sample then low, silence the mid level.
    const std::vector<Level> at8k = modulate(cells, 8000);
    ASSERT_EQ(64u, at8k.size());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i % 2 == 0 ? 1 : -1, at8k[i]) << i;
        EXPECT_EQ(i % 4 < 2 ? 1 : -1, at8k[16 + i]) << i;
        EXPECT_EQ(i == 0 ? 1 : -1, at8k[32 + i]) << i;
        EXPECT_EQ(0, at8k[48 + i]) << i;
    }
    const std::vector<Level> inverted = modulate(cells, 8000, true);
    for (std::size_t i = 0; i < at8k.size(); ++i) EXPECT_EQ(-at8k[i], inverted[i]) << i;
    // At 44100 Hz: 88.2 samples a cell. The 4000 Hz half period holds
    // 5.5125 samples: sample n is high when (n + 0.5) * 8000 / 44100 has an
    // even whole part.
    const std::vector<Level> at44k = modulate({C::ONE, C::ONE}, 44100);
    ASSERT_EQ(177u, at44k.size());
    for (std::size_t n = 0; n < 176; ++n) {
        const auto half = static_cast<long>((n + 0.5) * 8000 / 44100);
        EXPECT_EQ(half % 2 == 0 ? 1 : -1, at44k[n]) << n;
    }
}

// Written and read back in memory: every model, every boundary length.
TEST(TapeRoundTrip, EveryModelAtBoundaryLengths) {
    const char* models[] = {"1245", "1250", "1251", "1255", "1260", "1261", "1262", "1350", "1401", "1402",
                            "1421", "1403", "1403H", "1450", "1425", "1460", "1280", "1360", "1475"};
    const std::size_t lengths[] = {1, 7, 8, 9, 79, 80, 81, 119, 120, 121, 239, 240, 241};
    for (const char* m : models) {
        for (std::size_t n : lengths) {
            const Bytes program = program_of(n, static_cast<unsigned>(n));
            const TapeStream stream = stream_for(model(m), program, 0x4080);
            const ParseResult read =
                demodulate(as_float(modulate(stream_cells(stream, 250), 32000)), 32000);
            ASSERT_TRUE(read.ok()) << m << " n=" << n << ": " << read.message;
            EXPECT_EQ(program, read.file.data) << m << " n=" << n;
            EXPECT_EQ(stream.bytes, read.file.stream) << m << " n=" << n;
            EXPECT_EQ(0x4080, read.file.address);
        }
    }
}

TEST(TapeRoundTrip, RatesFrom8000To96000) {
    const Bytes program = program_of(300);
    for (unsigned rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 88200u, 96000u}) {
        for (const char* m : {"1251", "1401", "1350"}) {
            const TapeStream stream = stream_for(model(m), program);
            const ParseResult read = demodulate(as_float(modulate(stream_cells(stream, 250), rate)), rate);
            ASSERT_TRUE(read.ok()) << m << " at " << rate << ": " << read.message;
            EXPECT_EQ(program, read.file.data) << m << " at " << rate;
        }
    }
}

TEST(TapeRoundTrip, SeveralThousandBytes) {
    const Bytes program = program_of(4000);
    for (const char* m : {"1251", "1401", "1403"}) {
        const TapeStream stream = stream_for(model(m), program);
        const ParseResult read = demodulate(as_float(modulate(stream_cells(stream, 500), 11025)), 11025);
        ASSERT_TRUE(read.ok()) << m << ": " << read.message;
        EXPECT_EQ(program, read.file.data) << m;
    }
}

// The stream in the tests' own framing: header framing for the type byte,
// the name and the header, body framing for the rest.
std::vector<FramedByte> framed(const TapeStream& stream) {
    std::vector<FramedByte> out;
    for (std::size_t i = 0; i < stream.bytes.size(); ++i) {
        const Framing f = stream.framing_of(i);
        out.push_back({stream.bytes[i], f.first_stops, f.second_stops});
    }
    return out;
}

struct Degraded {
    const char* what;
    Recording recording;
};

std::vector<Degraded> degraded_recordings() {
    std::vector<Degraded> cases;
    const auto add = [&](const char* what, auto change) {
        Recording r;
        change(r);
        cases.push_back({what, r});
    };
    add("clean sine", [](Recording&) {});
    add("square", [](Recording& r) { r.wave = Recording::Wave::SQUARE; });
    add("trapezoid", [](Recording& r) { r.wave = Recording::Wave::TRAPEZOID; });
    add("amplitude 10 %", [](Recording& r) { r.amplitude = 0.1; });
    add("amplitude 3 %, noise 0.3 %", [](Recording& r) {
        r.amplitude = 0.03;
        r.noise = 0.003;
    });
    add("DC +25 %", [](Recording& r) { r.dc = 0.25; });
    add("DC -25 % at 10 % amplitude", [](Recording& r) {
        r.dc = -0.25;
        r.amplitude = 0.1;
    });
    add("5 % fast", [](Recording& r) { r.speed = 1.05; });
    add("5 % slow", [](Recording& r) { r.speed = 0.95; });
    add("drift 4 % over 3 s", [](Recording& r) {
        r.drift = 0.04;
        r.drift_period = 3;
    });
    add("5 % slow with drift 2 %", [](Recording& r) {
        r.speed = 0.95;
        r.drift = 0.02;
    });
    add("drift 8 % over 2 s", [](Recording& r) {
        r.drift = 0.08;
        r.drift_period = 2;
    });
    add("flutter 1 % at 10 Hz, noise 2 %", [](Recording& r) {
        r.drift = 0.01;
        r.drift_period = 0.1;
        r.noise = 0.02;
    });
    add("noise 3 %", [](Recording& r) { r.noise = 0.03; });
    add("noise 5 %, 5 % fast", [](Recording& r) {
        r.noise = 0.05;
        r.speed = 1.05;
    });
    add("inverted", [](Recording& r) { r.invert = true; });
    add("inverted, 5 % slow, noise 2 %, DC 10 %", [](Recording& r) {
        r.invert = true;
        r.speed = 0.95;
        r.noise = 0.02;
        r.dc = 0.1;
    });
    add("stereo, left dead", [](Recording& r) {
        r.channels = 2;
        r.live = 1;
    });
    add("stereo, right dead", [](Recording& r) {
        r.channels = 2;
        r.live = 0;
        r.dead_noise = 0.01;
    });
    add("lead-in 8 s", [](Recording& r) { r.lead_seconds = 8; });
    add("8000 Hz sine with noise", [](Recording& r) {
        r.rate = 8000;
        r.noise = 0.02;
    });
    add("8000 Hz, 3 % slow", [](Recording& r) {
        r.rate = 8000;
        r.speed = 0.97;
        r.wave = Recording::Wave::TRAPEZOID;
    });
    // A tone a little off 4000 Hz at 8000 Hz: its samples drift onto its
    // zero crossings every few milliseconds.
    add("8000 Hz sine, 5 % slow, noise 2 %", [](Recording& r) {
        r.rate = 8000;
        r.speed = 0.95;
        r.noise = 0.02;
    });
    add("11025 Hz, 5 % fast, drift 2 %", [](Recording& r) {
        r.rate = 11025;
        r.speed = 1.05;
        r.drift = 0.02;
    });
    add("hum 50 Hz at 20 %, amplitude 20 %", [](Recording& r) {
        r.hum = 0.2;
        r.amplitude = 0.2;
    });
    add("a click every 50 ms", [](Recording& r) { r.clicks = 20; });
    add("96000 Hz, 5 % fast, noise 3 %", [](Recording& r) {
        r.rate = 96000;
        r.speed = 1.05;
        r.noise = 0.03;
    });
    return cases;
}

TEST(TapeRecordings, EachDegradationDecodesByteExact) {
    const Bytes program = program_of(500);
    for (const char* m : {"1251", "1401", "1350"}) {
        const TapeStream stream = stream_for(model(m), program);
        for (const Degraded& d : degraded_recordings()) {
            Recording r = d.recording;
            const bool long_lead = r.lead_seconds > 2;
            if (long_lead && std::string(m) != "1401") continue;
            const ParseResult read =
                demodulate(kestrive::testing::record(framed(stream), r), r.rate, r.channels);
            ASSERT_TRUE(read.ok()) << m << ", " << d.what << ": " << read.message;
            EXPECT_EQ(stream.bytes, read.file.stream) << m << ", " << d.what;
        }
    }
}

// BASIC and data files walked whole from recordings: an old-series BASIC
// program, and a new-series data file of two variable blocks, the second
// after a lead-in of its own, whose end is the end of the signal.
TEST(TapeRecordings, WholeStreamsOfOtherFiles) {
    std::vector<FramedByte> basic;
    Bytes basic_stream = {0x20, 0x00, 0x00, 0x00, 0x00, 0x14, 0x63, 0x15, 0x5F, 0x28};
    // Line 10: E0 10, a token, 00; line 20: E0 20, two tokens, 00; then F0.
    const Bytes body = {0xE0, 0x10, 0xDE, 0x00, 0xE0, 0x20, 0xDE, 0xDF, 0x00};
    basic_stream.insert(basic_stream.end(), body.begin(), body.begin() + 8);
    basic_stream.push_back(checksum_of(Bytes(body.begin(), body.begin() + 8)));
    basic_stream.push_back(body[8]);
    basic_stream.push_back(0xF0);
    for (std::uint8_t b : basic_stream) basic.push_back({b, 4, 5});

    Bytes data_stream = {0x74};
    const NameBlock name = encode_name("DD", Series::NEW).block;
    data_stream.insert(data_stream.end(), name.begin(), name.end());
    data_stream.push_back(checksum_of(name));
    std::vector<FramedByte> data;
    for (std::uint8_t b : data_stream) data.push_back({b, 1, 5});
    const auto block = [&](const Bytes& header, std::size_t items, std::uint8_t fill) {
        std::vector<std::uint8_t> bytes = header;
        bytes.push_back(checksum_of(header));
        for (std::size_t done = 0; done < items; done += 8) {
            const Bytes group(std::min<std::size_t>(8, items - done), fill);
            bytes.insert(bytes.end(), group.begin(), group.end());
            bytes.push_back(checksum_of(group));
        }
        for (std::uint8_t b : bytes) {
            data_stream.push_back(b);
            data.push_back({b, 1, 4});
        }
    };
    block({0x00, 0xB1, 0x20, 0x00, 0x80}, 24, 0x31);
    // Half a second of lead-in before the next block.
    data.back().second_stops = 250;
    block({0x00, 0x31, 0x00, 0x00, 0x30}, 16, 0x42);  // length 0013: 16 item bytes
    struct Case {
        const char* what;
        const std::vector<FramedByte>* framed;
        const Bytes* stream;
    };
    for (const Case& c : {Case{"BASIC", &basic, &basic_stream}, Case{"data", &data, &data_stream}}) {
        for (unsigned rate : {11025u, 44100u}) {
            Recording r;
            r.rate = rate;
            r.noise = 0.01;
            MemorySamples source(kestrive::testing::record(*c.framed, r), rate, 1);
            Demodulator demodulator(source);
            const ParseResult read = parse_tape(demodulator, ParseGoal::WHOLE_STREAM);
            ASSERT_TRUE(read.ok()) << c.what << " at " << rate << ": " << read.message;
            EXPECT_EQ(*c.stream, read.file.stream) << c.what << " at " << rate;
        }
    }
}

// The signal lost for a moment among the stop bits between two bytes (a
// dropout of the tape) costs no byte: the next start bit is found after it.
TEST(TapeRecordings, DropoutAmongStopBits) {
    struct Case {
        const char* model;
        double cells;  // how long the signal is gone
    };
    for (const Case c : {Case{"1251", 3.5}, Case{"1350", 1.8}, Case{"1401", 0.8}}) {
        const Model m = model(c.model);
        const TapeStream stream = stream_for(m, program_of(100));
        // The stop bits of the second nibble of byte 40, after the first of
        // them (which the nibble's reading checks).
        const std::size_t byte40 = 500 + HEAD_BYTES * m.header_framing.cells_per_byte() +
                                   (40 - HEAD_BYTES) * m.body_framing.cells_per_byte();
        const double stops = byte40 + 10.0 + m.body_framing.first_stops;
        Recording r;
        r.noise = 0.005;
        r.dropouts = {{stops + 1, c.cells}, {200, 3}};
        const ParseResult read = demodulate(kestrive::testing::record(framed(stream), r), r.rate);
        ASSERT_TRUE(read.ok()) << c.model << ": " << read.message;
        EXPECT_EQ(stream.bytes, read.file.stream) << c.model;
    }
}

TEST(TapeRecordings, SpeedIsMeasured) {
    const TapeStream stream = stream_for(model("1401"), program_of(20));
    for (double speed : {0.9, 0.95, 1.0, 1.05, 1.1}) {
        Recording r;
        r.speed = speed;
        MemorySamples source(kestrive::testing::record(framed(stream), r), r.rate, 1);
        Demodulator demodulator(source);
        const ParseResult read = parse_tape(demodulator, ParseGoal::MACHINE_CODE);
        ASSERT_TRUE(read.ok()) << speed << ": " << read.message;
        EXPECT_NEAR(speed, demodulator.speed(), 0.01);
    }
}

TEST(TapeRecordings, NoSignal) {
    std::vector<float> silence(44100, 0.0F);
    std::vector<float> noise(44100);
    unsigned x = 1;
    for (float& v : noise) {
        x = x * 1103515245u + 12345u;
        v = static_cast<float>((x >> 16) % 2001) / 1000.0F - 1.0F;
    }
    // A steady 1000 Hz tone is no lead-in either.
    std::vector<float> hum(44100);
    for (std::size_t i = 0; i < hum.size(); ++i) hum[i] = (i / 22) % 2 == 0 ? 0.5F : -0.5F;
    // 8-bit silence that wanders one step up and down.
    std::vector<float> steps(44100);
    for (float& v : steps) {
        x = x * 1103515245u + 12345u;
        v = static_cast<float>(static_cast<int>((x >> 16) % 3) - 1) / 128.0F;
    }
    for (const std::vector<float>* samples : {&silence, &noise, &hum, &steps}) {
        const ParseResult read = demodulate(*samples, 44100);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(Fault::NO_SIGNAL, *read.fault) << read.message;
        EXPECT_NE(std::string::npos, read.message.find("no signal")) << read.message;
    }
    EXPECT_EQ(Fault::NO_SIGNAL, demodulate({}, 8000).fault);
}

// A recording cut short ends early; a 0 cell where a stop bit must be is
// a framing error, with its time; a flipped bit is a checksum error.
TEST(TapeRecordings, FaultsInTheSignal) {
    const TapeStream stream = stream_for(model("1401"), program_of(200));
    const std::vector<float> whole = as_float(modulate(stream_cells(stream, 250), 22050));
    const std::vector<float> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    const ParseResult early = demodulate(cut, 22050);
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(Fault::ENDS_EARLY, *early.fault) << early.message;
    EXPECT_NE(std::string::npos, early.message.find("ends early")) << early.message;

    // The first stop bit of the 30th byte becomes a 0 cell.
    std::vector<Cell> cells = stream_cells(stream, 250);
    const std::size_t byte30 = 250 + 19 * 16 + 11 * 13;
    ASSERT_EQ(Cell::ZERO, cells[byte30]);
    ASSERT_EQ(Cell::ONE, cells[byte30 + 5]);
    cells[byte30 + 5] = Cell::ZERO;
    const ParseResult framing = demodulate(as_float(modulate(cells, 22050)), 22050);
    ASSERT_FALSE(framing.ok());
    EXPECT_EQ(Fault::FRAMING, *framing.fault) << framing.message;
    EXPECT_NE(std::string::npos, framing.message.find("framing error at 1.39")) << framing.message;
    EXPECT_NE(std::string::npos, framing.message.find("byte index 30")) << framing.message;

    // A data bit of the same byte flipped: the sum of body block 1 fails.
    cells = stream_cells(stream, 250);
    cells[byte30 + 2] = cells[byte30 + 2] == Cell::ONE ? Cell::ZERO : Cell::ONE;
    const ParseResult checksum = demodulate(as_float(modulate(cells, 22050)), 22050);
    ASSERT_FALSE(checksum.ok());
    EXPECT_EQ(Fault::CHECKSUM, *checksum.fault) << checksum.message;
    EXPECT_NE(std::string::npos, checksum.message.find("body block 1 (bytes 0-119")) << checksum.message;
}

}  // namespace
