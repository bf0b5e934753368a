// A stand-in for a real cassette recording, drawn by the tests themselves
// and independent of kestrive-tape's own writer: bit cells of its own, a
// sine (or square or trapezoid) wave drawn in continuous time and then
// degraded as a tape and a sound card degrade it: amplitude, DC offset,
// speed off and drifting, white noise, hum, clicks, inverted polarity, a
// second channel.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kestrive::testing {

struct Recording {
    enum class Wave : std::uint8_t { SINE, SQUARE, TRAPEZOID };
    unsigned rate = 44100;
    Wave wave = Wave::SINE;
    double amplitude = 0.7;  // of full scale
    double dc = 0;           // offset, of full scale
    double speed = 1;        // 1.05 runs 5 % fast
    double drift = 0;        // the speed wanders by this share...
    double drift_period = 4;  // ...over this many seconds
    double noise = 0;        // standard deviation of white noise, of full scale
    double hum = 0;          // amplitude of a 50 Hz hum, of full scale
    double clicks = 0;       // clicks (one sample of full scale) per second
    bool invert = false;
    double lead_seconds = 1;
    // Stereo: the signal on channel `live` (0 or 1), the other one only
    // carrying noise of dead_noise.
    unsigned channels = 1;
    unsigned live = 0;
    double dead_noise = 0.002;
    unsigned seed = 1;
    // Dropouts: the signal gone from tape time first_cell to first_cell +
    // cells (in cells of 2 ms from the start of the lead-in).
    struct Dropout {
        double first_cell = 0;
        double cells = 0;
    };
    std::vector<Dropout> dropouts;
};

// One byte of the stream and the stop bits after its two nibbles.
struct FramedByte {
    std::uint8_t value = 0;
    unsigned first_stops = 1;
    unsigned second_stops = 1;
};

// The cells of the file: true for a 1 (4000 Hz), false for a 0 (2000 Hz).
inline std::vector<bool> recording_cells(const std::vector<FramedByte>& bytes, double lead_seconds) {
    std::vector<bool> cells(static_cast<std::size_t>(lead_seconds * 500), true);
    for (const FramedByte& b : bytes) {
        for (int half = 0; half < 2; ++half) {
            const unsigned nibble = half == 0 ? b.value >> 4 : b.value & 15u;
            cells.push_back(false);
            for (int bit = 0; bit < 4; ++bit) cells.push_back(((nibble >> bit) & 1u) != 0);
            cells.insert(cells.end(), half == 0 ? b.first_stops : b.second_stops, true);
        }
    }
    cells.push_back(true);
    cells.push_back(true);
    return cells;
}

// Interleaved samples of the recording, full scale -1 to +1, with a tenth
// of a second of silence (and noise) before and after the signal.
inline std::vector<float> record(const std::vector<FramedByte>& bytes, const Recording& r) {
    const std::vector<bool> cells = recording_cells(bytes, r.lead_seconds);
    const double pi = std::acos(-1.0);
    const double margin = 0.1;
    const double signal_seconds = cells.size() * 0.002 / (r.speed * (1 - r.drift));
    const auto frames = static_cast<std::size_t>((signal_seconds + 2 * margin) * r.rate);
    std::mt19937 random(r.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<float> out(frames * r.channels);
    const double w = 2 * pi / r.drift_period;
    for (std::size_t n = 0; n < frames; ++n) {
        // A sound card samples at no particular phase of the signal: a
        // sine sampled right on its zero crossings would vanish at 8000 Hz.
        const double t = (static_cast<double>(n) + 0.37) / r.rate - margin;
        double value = 0;
        if (t >= 0) {
            // Tape time: the integral of the wandering speed.
            const double tau = r.speed * (t + r.drift * (1 - std::cos(w * t)) / w);
            const auto k = static_cast<std::size_t>(tau / 0.002);
            if (k < cells.size()) {
                const double f = cells[k] ? 4000 : 2000;
                double phase = (tau - k * 0.002) * f;
                phase -= std::floor(phase);
                const double s = std::sin(2 * pi * phase);
                switch (r.wave) {
                case Recording::Wave::SINE: value = s; break;
                case Recording::Wave::SQUARE: value = phase < 0.5 ? 1 : -1; break;
                case Recording::Wave::TRAPEZOID: value = std::fmax(-1.0, std::fmin(1.0, 3 * s)); break;
                }
                value *= r.invert ? -r.amplitude : r.amplitude;
                for (const Recording::Dropout& d : r.dropouts) {
                    if (tau >= d.first_cell * 0.002 && tau < (d.first_cell + d.cells) * 0.002) value = 0;
                }
            }
        }
        value += r.dc + r.noise * gauss(random) + r.hum * std::sin(2 * pi * 50 * t);
        if (r.clicks > 0 && n % static_cast<std::size_t>(r.rate / r.clicks) == 0) value = value >= 0 ? -1 : 1;
        for (unsigned c = 0; c < r.channels; ++c) {
            const double v = c == r.live ? value : r.dead_noise * gauss(random);
            out[n * r.channels + c] = static_cast<float>(std::fmax(-1.0, std::fmin(1.0, v)));
        }
    }
    return out;
}

}  // namespace kestrive::testing
