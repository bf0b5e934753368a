#include "tape/demodulate.h"

#include <algorithm>
#include <cmath>

namespace kestrive::tape {

std::size_t MemorySamples::read(float* out, std::size_t frames) {
    const std::size_t available = (samples_.size() - at_) / channels_;
    const std::size_t count = std::min(frames, available);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), count * channels_, out);
    at_ += count * channels_;
    return count;
}

namespace {

constexpr std::size_t BLOCK_FRAMES = 4096;
// Half periods of the 4000 Hz tone in a row that make a lead-in: 32 cells
// at the start, 8 cells to find the signal again after a dropout.
constexpr std::size_t LEAD_RUN = 512;
constexpr std::size_t RESYNC_RUN = 128;
// The crossing threshold: this share of the local peak, and never below
// this level (so that the quantisation noise of 8-bit silence is no
// signal).
constexpr double THRESHOLD_SHARE = 0.15;
constexpr double THRESHOLD_FLOOR = 0.01;
// The local peak decays with this time constant, in seconds (four cells).
constexpr double PEAK_TIME = 0.008;
// Half periods against the short one, h: below LONG_FROM a half period
// belongs to a 1 cell, up to GAP_FROM to a 0 cell; longer, the signal is
// lost there.
constexpr double LONG_FROM = 1.5;
constexpr double GAP_FROM = 8.0;
// Below this rate the samples are interpolated up to at least this rate
// first: the 4000 Hz tone has about two samples a cycle at 8000 Hz, and a
// tone a little off that frequency puts its samples on or near the zero
// crossings for a while every few milliseconds, where no crossing could be
// found between them.
constexpr unsigned WORKING_RATE = 32000;
// Taps on each side of the interpolating filter (a Hann-windowed sinc).
constexpr int INTERPOLATION_TAPS = 12;

unsigned upsampling_of(unsigned rate) { return rate >= WORKING_RATE ? 1 : (WORKING_RATE + rate - 1) / rate; }

// A gap in the signal among stop bits up to this many cells is a dropout
// to step over; a longer one loses the signal.
constexpr double DROPOUT_CELLS = 4;
// The weight of each new measure of the cell, from one start bit to the
// next, in the measured h.
constexpr double SPEED_FOLLOW = 1.0 / 8;

}  // namespace

struct Demodulator::State {
    explicit State(SampleSource& s)
        : source(s), up(upsampling_of(std::max(1u, s.rate()))), rate(std::max(1u, s.rate()) * up),
          channels(std::max(1u, s.channels())),
          window(std::max<std::size_t>(8, static_cast<std::size_t>(std::lround(rate * 0.002)))), ring(window, 0.0F),
          decay(std::exp(-1.0 / (PEAK_TIME * rate))), nominal_half(rate / 8000.0) {
        if (up > 1) {
            // Output j of each input sample stands j / up of a sample after
            // the sample INTERPOLATION_TAPS back.
            constexpr int T = INTERPOLATION_TAPS;
            const double pi = std::acos(-1.0);
            coefficients.resize(static_cast<std::size_t>(up) * 2 * T);
            for (unsigned j = 0; j < up; ++j) {
                for (int k = -T + 1; k <= T; ++k) {
                    const double t = static_cast<double>(j) / up - k;
                    const double sinc = t == 0 ? 1.0 : std::sin(pi * t) / (pi * t);
                    const double hann = std::fabs(t) < T ? 0.5 * (1 + std::cos(pi * t / T)) : 0.0;
                    coefficients[j * 2 * T + static_cast<std::size_t>(k + T - 1)] = static_cast<float>(sinc * hann);
                }
            }
            history.assign(2 * T, 0.0F);
            delay = static_cast<double>(T) * up;
        }
    }

    enum class Found : std::uint8_t { START, LOST, END };

    SampleSource& source;
    // Working samples per sample of the source, and the working rate: every
    // time below counts working samples.
    const unsigned up;
    const unsigned rate;
    const unsigned channels;
    unsigned channel = 0;

    // Samples: one block at a time of the chosen channel.
    std::vector<float> block;
    bool exhausted = false;

    // The interpolation: the last 2 * INTERPOLATION_TAPS samples of the
    // source, the filter's taps for each of the up phases, and the delay it
    // adds, taken off every crossing's time.
    std::vector<float> history;
    std::vector<float> coefficients;
    double delay = 0;

    // DC removal: the mean of the last `window` samples (one cell) is taken
    // from the sample in their middle.
    const std::size_t window;
    std::vector<float> ring;
    std::size_t ring_at = 0;
    std::size_t seen = 0;
    double ring_sum = 0;

    // Crossings with hysteresis: a crossing counts when the signal reaches
    // the threshold on the other side; its time is that of the last change
    // of sign before, between the two samples around it.
    const double decay;
    double peak = 0;
    int sign = 0;
    double previous = 0;
    bool have_previous = false;
    double last_down = 0;
    double last_up = 0;

    // Crossing times in samples from the recording's start; crossings[0]
    // is the crossing numbered base.
    std::vector<double> crossings;
    std::size_t base = 0;

    // The bit reader: the crossing it stands at and the length of a short
    // half period in samples.
    const double nominal_half;
    std::size_t pos = 0;
    double h = 0;
    bool started = false;

    void choose_channel();
    bool pull();
    void interpolate(float x);
    void feed(float x);
    bool crossing(std::size_t index, double& t);
    void compact();

    struct Coverage {
        double shorts = 0;
        double longs = 0;
    };
    Coverage coverage(double from, double to);
    bool find_lead(std::size_t run_needed);
    Found find_start(double& t0);
    bool confirm(std::size_t at, double t);
    ByteRead::Status read_nibble(double t0, unsigned& nibble);
    ByteRead next_byte();
    double cell() const { return 16 * h; }
    // The start of the last nibble read; negative before the first.
    double last_start = -1;
    // Two start bits 6 to 10 cells apart (a nibble and 1 to 5 stop bits)
    // measure the cell over that span, which sample steps cannot blur.
    // The first start bit after a lead-in gives the cell once more: eight
    // half periods of the 2000 Hz tone, which stays below half the rate
    // where the 4000 Hz tone of a fast tape at 8000 Hz does not (its
    // samples then show a lower tone, and the lead-in a slower tape).
    void measure_start_cell(double t0) {
        double eighth = 0;
        if (!crossing(pos + 8, eighth)) return;
        const double measured = (eighth - t0) / 16;
        if (measured > 0.8 * h && measured < 1.25 * h) h = measured;
    }
    void follow_speed(double from, double to) {
        const double cells = std::round((to - from) / cell());
        if (cells < 6 || cells > 10) return;
        h += ((to - from) / (16 * cells) - h) * SPEED_FOLLOW;
    }
    // The end of the samples read so far, in seconds.
    double seconds_read() const { return std::max(0.0, static_cast<double>(seen) - delay) / rate; }
};

// The channel whose signal swings further, cell by cell: the mix of two
// channels can cancel, and a dead channel only carries noise.
void Demodulator::State::choose_channel() {
    if (channels < 2) return;
    std::vector<double> swing(channels, 0.0);
    std::vector<float> low(channels, 0.0F);
    std::vector<float> high(channels, 0.0F);
    std::vector<float> frames(BLOCK_FRAMES * channels);
    std::size_t in_cell = 0;
    while (const std::size_t got = source.read(frames.data(), BLOCK_FRAMES)) {
        for (std::size_t f = 0; f < got; ++f) {
            for (unsigned c = 0; c < channels; ++c) {
                const float x = frames[f * channels + c];
                if (in_cell == 0) low[c] = high[c] = x;
                low[c] = std::min(low[c], x);
                high[c] = std::max(high[c], x);
            }
            if (++in_cell == window) {
                for (unsigned c = 0; c < channels; ++c) swing[c] += high[c] - low[c];
                in_cell = 0;
            }
        }
    }
    channel = static_cast<unsigned>(std::max_element(swing.begin(), swing.end()) - swing.begin());
    if (!source.rewind()) channel = 0;
}

bool Demodulator::State::pull() {
    if (exhausted) return false;
    block.resize(BLOCK_FRAMES * channels);
    const std::size_t got = source.read(block.data(), BLOCK_FRAMES);
    if (got == 0) {
        exhausted = true;
        return false;
    }
    if (up == 1) {
        for (std::size_t f = 0; f < got; ++f) feed(block[f * channels + channel]);
    } else {
        for (std::size_t f = 0; f < got; ++f) interpolate(block[f * channels + channel]);
    }
    return true;
}

void Demodulator::State::interpolate(float x) {
    std::copy(history.begin() + 1, history.end(), history.begin());
    history.back() = x;
    for (unsigned j = 0; j < up; ++j) {
        const float* taps = coefficients.data() + static_cast<std::size_t>(j) * history.size();
        float y = 0;
        for (std::size_t k = 0; k < history.size(); ++k) y += taps[k] * history[k];
        feed(y);
    }
}

void Demodulator::State::feed(float x) {
    ring_sum += static_cast<double>(x) - ring[ring_at];
    ring[ring_at] = x;
    if (++ring_at == window) ring_at = 0;
    if (++seen < window) return;
    // ring_at is now the oldest sample; the middle one is half a window on.
    std::size_t middle = ring_at + window / 2;
    if (middle >= window) middle -= window;
    const double y = ring[middle] - ring_sum / static_cast<double>(window);
    const double at = static_cast<double>(seen - window + window / 2) - delay;

    peak = std::max(std::fabs(y), peak * decay);
    const double threshold = std::max(THRESHOLD_SHARE * peak, THRESHOLD_FLOOR);
    if (have_previous) {
        if (previous >= 0 && y < 0) last_down = at - 1 + previous / (previous - y);
        else if (previous < 0 && y >= 0) last_up = at - 1 + previous / (previous - y);
    }
    previous = y;
    have_previous = true;
    if (sign >= 0 && y < -threshold) {
        if (sign > 0) crossings.push_back(last_down);
        sign = -1;
    } else if (sign <= 0 && y > threshold) {
        if (sign < 0) crossings.push_back(last_up);
        sign = 1;
    }
}

bool Demodulator::State::crossing(std::size_t index, double& t) {
    while (index >= base + crossings.size()) {
        if (!pull()) return false;
    }
    t = crossings[index - base];
    return true;
}

// Crossings well behind the reader are no longer looked at.
void Demodulator::State::compact() {
    constexpr std::size_t KEEP = 256;
    if (pos < base + (1u << 16)) return;
    const std::size_t drop = pos - base - KEEP;
    crossings.erase(crossings.begin(), crossings.begin() + static_cast<std::ptrdiff_t>(drop));
    base += drop;
}

// How much of [from, to) short and long half periods cover; the rest is
// past the end of the recording.
Demodulator::State::Coverage Demodulator::State::coverage(double from, double to) {
    Coverage covered;
    double t = 0;
    // The last crossing at or before from, then every half period that
    // overlaps the window.
    std::size_t i = std::min(pos, base + crossings.size());
    while (i > base && (i >= base + crossings.size() || crossings[i - base] > from)) --i;
    while (crossing(i + 1, t) && t <= from) ++i;
    for (;; ++i) {
        double a = 0;
        double b = 0;
        if (!crossing(i, a) || a >= to || !crossing(i + 1, b)) break;
        const double overlap = std::min(b, to) - std::max(a, from);
        if (overlap <= 0) continue;
        if (b - a < LONG_FROM * h) covered.shorts += overlap;
        else covered.longs += overlap;
    }
    return covered;
}

bool Demodulator::State::find_lead(std::size_t run_needed) {
    std::size_t run = 0;
    double mean = 0;
    for (;; ++pos) {
        compact();
        double a = 0;
        double b = 0;
        if (!crossing(pos, a) || !crossing(pos + 1, b)) return false;
        const double p = b - a;
        // Half a sample of slack: at low rates a half period of a square
        // wave comes out a whole sample longer or shorter than the next.
        if (run > 0 && p < LONG_FROM * mean + 0.5 && p > mean / LONG_FROM - 0.5) {
            ++run;
            mean += (p - mean) / static_cast<double>(std::min<std::size_t>(run, 256));
        } else {
            run = 1;
            mean = p;
        }
        // The tone must be near 4000 Hz: from two thirds to one and a half
        // of the nominal speed.
        const bool near_nominal = mean >= 0.66 * nominal_half && mean <= 1.5 * nominal_half;
        if (run >= run_needed && near_nominal) {
            h = mean;
            ++pos;
            return true;
        }
    }
}

// A start bit begins with a long half period and fills its cell with the
// 2000 Hz tone: most of its first three quarters long half periods, and at
// least three crossings in it. A lone long half period among short ones
// (a crossing lost to noise) is none.
bool Demodulator::State::confirm(std::size_t at, double t) {
    double third = 0;
    if (!crossing(at + 3, third) || third > t + 1.1 * cell()) return false;
    const Coverage covered = coverage(t, t + 0.75 * cell());
    return covered.longs >= 0.6 * 0.75 * cell();
}

Demodulator::State::Found Demodulator::State::find_start(double& t0) {
    for (;; ++pos) {
        compact();
        double a = 0;
        double b = 0;
        if (!crossing(pos, a) || !crossing(pos + 1, b)) return Found::END;
        const double p = b - a;
        if (p < LONG_FROM * h) continue;
        if (p > GAP_FROM * h) {
            // A dropout of the tape among stop bits: the start bit after a
            // short one is still where it belongs.
            if (p <= DROPOUT_CELLS * cell()) continue;
            return Found::LOST;
        }
        if (confirm(pos, a)) {
            t0 = a;
            return Found::START;
        }
    }
}

// The four data bits from the middle of the cells after the start bit,
// then the first stop bit, which must be a 1.
ByteRead::Status Demodulator::State::read_nibble(double t0, unsigned& nibble) {
    const double c = cell();
    nibble = 0;
    for (unsigned k = 1; k <= 5; ++k) {
        const double from = t0 + (k + 0.2) * c;
        const double to = t0 + (k + 0.8) * c;
        const Coverage covered = coverage(from, to);
        if (covered.shorts + covered.longs < 0.5 * (to - from)) return ByteRead::Status::END;
        const bool one = covered.shorts > covered.longs;
        if (k == 5) {
            if (!one) return ByteRead::Status::FRAMING;
        } else if (one) {
            nibble |= 1u << (k - 1);
        }
    }
    // Past the middle of the first stop bit: the next start bit is ahead.
    const double resume = t0 + 5.5 * c;
    double t = 0;
    while (crossing(pos, t) && t < resume) ++pos;
    return ByteRead::Status::BYTE;
}

ByteRead Demodulator::State::next_byte() {
    if (!started) {
        choose_channel();
        if (!find_lead(LEAD_RUN)) return {ByteRead::Status::NO_SIGNAL, 0, -1};
        started = true;
    }
    double t0 = 0;
    for (;;) {
        const Found found = find_start(t0);
        if (found == Found::START) break;
        if (found == Found::END) return {ByteRead::Status::END, 0, seconds_read()};
        // Lost between bytes: a file of several blocks goes on after a
        // lead-in of its own.
        if (!find_lead(RESYNC_RUN)) return {ByteRead::Status::END, 0, seconds_read()};
    }
    if (last_start >= 0) follow_speed(last_start, t0);
    else measure_start_cell(t0);
    unsigned high = 0;
    unsigned low = 0;
    ByteRead::Status status = read_nibble(t0, high);
    if (status != ByteRead::Status::BYTE) return {status, 0, t0 / rate};
    double t1 = 0;
    const Found second = find_start(t1);
    if (second == Found::END) return {ByteRead::Status::END, 0, t0 / rate};
    if (second == Found::LOST) return {ByteRead::Status::FRAMING, 0, t0 / rate};
    follow_speed(t0, t1);
    status = read_nibble(t1, low);
    if (status != ByteRead::Status::BYTE) return {status, 0, t1 / rate};
    last_start = t1;
    return {ByteRead::Status::BYTE, static_cast<std::uint8_t>(high << 4 | low), t0 / rate};
}

Demodulator::Demodulator(SampleSource& samples) : state_(std::make_unique<State>(samples)) {}
Demodulator::~Demodulator() = default;

ByteRead Demodulator::next() { return state_->next_byte(); }

double Demodulator::speed() const { return state_->h > 0 ? state_->nominal_half / state_->h : 0.0; }

unsigned Demodulator::channel() const { return state_->channel; }

}  // namespace kestrive::tape
