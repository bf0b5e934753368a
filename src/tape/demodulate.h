// From samples to bytes: finding the bits of a recording. The signal's DC
// is removed, its zero crossings are found with hysteresis, the speed is
// measured on the lead-in and followed on every run of stop bits, and each
// nibble is read relative to its own start bit. The samples come from a
// SampleSource, so this knows nothing of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tape/parse.h"

namespace kestrive::tape {

class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual unsigned rate() const = 0;
    virtual unsigned channels() const = 0;
    // Reads up to frames frames of interleaved samples, full scale -1 to +1,
    // into out; gives the frames read, 0 at the end.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // Starts again from the first frame; false when the source cannot.
    virtual bool rewind() = 0;
};

// Samples held in memory, interleaved.
class MemorySamples final : public SampleSource {
public:
    MemorySamples(std::vector<float> samples, unsigned rate, unsigned channels)
        : samples_(std::move(samples)), rate_(rate), channels_(channels) {}
    unsigned rate() const override { return rate_; }
    unsigned channels() const override { return channels_; }
    std::size_t read(float* out, std::size_t frames) override;
    bool rewind() override {
        at_ = 0;
        return true;
    }

private:
    std::vector<float> samples_;
    unsigned rate_;
    unsigned channels_;
    std::size_t at_ = 0;
};

// The bytes of a recording, one at a time (see ByteSource). The first
// call looks for the lead-in; with two channels, the whole recording is
// read once first to pick the channel with the larger signal.
class Demodulator final : public ByteSource {
public:
    explicit Demodulator(SampleSource& samples);
    ~Demodulator() override;
    Demodulator(const Demodulator&) = delete;
    Demodulator& operator=(const Demodulator&) = delete;

    ByteRead next() override;

    // The tape's speed as measured, 1.0 at the nominal speed (the length of
    // a 4000 Hz half period against 125 us); 0 before the lead-in is found.
    double speed() const;
    // The channel read, from 0.
    unsigned channel() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestrive::tape
