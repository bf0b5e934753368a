// WAV files through libsndfile: the signal written as 8-bit unsigned or
// 16-bit signed mono PCM, and recordings read back as samples for the
// demodulator, whatever their chunks, sample format and channels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tape/demodulate.h"
#include "tape/modulate.h"

namespace kestrive::tapecmd {

// The levels as the bytes of a whole WAV file: 8-bit 0xDA / 0x80 / 0x26 or
// 16-bit +22937 / 0 / -22937. False with a reason in error when libsndfile
// refuses.
bool format_wav(const std::vector<tape::Level>& levels, unsigned rate, unsigned bits, std::string& file,
                std::string& error);

// A recording open for reading: a file by its path, or a whole file's
// bytes in memory.
class WavSamples final : public tape::SampleSource {
public:
    ~WavSamples() override;
    WavSamples(const WavSamples&) = delete;
    WavSamples& operator=(const WavSamples&) = delete;

    // Nothing, with a reason in error, when the file cannot be opened or is
    // no WAV file of PCM or float samples, of 1 or 2 channels and a rate of
    // 8000 to 96000 Hz.
    static std::unique_ptr<WavSamples> open_file(const std::string& path, std::string& error);
    static std::unique_ptr<WavSamples> open_memory(std::string_view bytes, std::string& error);

    unsigned rate() const override;
    unsigned channels() const override;
    std::size_t read(float* out, std::size_t frames) override;
    bool rewind() override;
    // The recording's length in seconds, as its header gives it.
    double seconds() const;

    struct Handle;

private:
    explicit WavSamples(std::unique_ptr<Handle> handle);
    static std::unique_ptr<WavSamples> checked(std::unique_ptr<Handle> handle, std::string& error);
    std::unique_ptr<Handle> handle_;
};

}  // namespace kestrive::tapecmd
