/*
 * Turns tape levels into the bytes of a WAV file and opens WAV recordings for reading as float
 * frames. Both directions in memory go through one set of callbacks, which give libsndfile a
 * MemoryFile in place of a disk file. format_wav opens, writes in blocks and closes within one
 * call. Both ways of opening a recording end in checked, so a WavSamples exists only once its
 * format, channels and rate have been accepted, and the methods after that rely on this.
 */
#include "tapecmd/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace kestrive::tapecmd {

namespace {

// A file in memory for libsndfile's virtual I/O: read from a view, or
// written into a string that grows.
struct MemoryFile {
    std::string_view input;
    std::string* output = nullptr;
    // Shared by seek, read, write and tell. It is never negative but may lie past the end.
    sf_count_t position = 0;

    sf_count_t size() const {
        return static_cast<sf_count_t>(output != nullptr ? output->size() : input.size());
    }
};

sf_count_t memory_length(void* user) { return static_cast<MemoryFile*>(user)->size(); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to += file->position;
    else if (whence == SEEK_END) to += file->size();
    // A refused seek leaves the position as it was.
    if (to < 0) return -1;
    file->position = to;
    return to;
}

sf_count_t memory_read(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = file->size();
    if (file->position >= size || count <= 0) return 0;
    // Near the end the read is cut short: with 100 bytes and the position at 90, a request for 20
    // copies 10.
    const sf_count_t n = std::min(count, size - file->position);
    const char* from = file->output != nullptr ? file->output->data() : file->input.data();
    std::memcpy(destination, from + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

sf_count_t memory_write(const void* source, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    if (file->output == nullptr || count < 0) return 0;
    const auto at = static_cast<std::size_t>(file->position);
    const auto n = static_cast<std::size_t>(count);
    // Grows the string only when the write passes its end, so libsndfile can seek back and
    // overwrite header fields without losing what follows. With 44 bytes, 4 bytes written at 4
    // keep the size, and 100 written at 44 make it 144.
    if (file->output->size() < at + n) file->output->resize(at + n);
    std::memcpy(file->output->data() + at, source, n);
    file->position += count;
    return count;
}

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

SF_VIRTUAL_IO memory_io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = memory_length;
    io.seek = memory_seek;
    io.read = memory_read;
    io.write = memory_write;
    io.tell = memory_tell;
    return io;
}

constexpr std::int16_t LEVEL_16 = 22937;
constexpr unsigned char HIGH_8 = 0xDA;
// 8-bit WAV samples are unsigned, so the middle is 0x80 (128); the other two lie 90 above and
// below it.
constexpr unsigned char MID_8 = 0x80;
constexpr unsigned char LOW_8 = 0x26;

}  // namespace

bool format_wav(const std::vector<tape::Level>& levels, unsigned rate, unsigned bits, std::string& file,
                std::string& error) {
    file.clear();
    MemoryFile memory;
    memory.output = &file;
    SF_VIRTUAL_IO io = memory_io();
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (sound == nullptr) {
        // With no handle to ask, a null argument gives the error of the failed open.
        error = sf_strerror(nullptr);
        return false;
    }
    // Blocks of samples in the file's own encoding, written raw so that
    // each level is exactly its byte or word.
    constexpr std::size_t BLOCK = 8192;
    std::vector<unsigned char> bytes(BLOCK);
    std::vector<short> words(BLOCK);
    bool written = true;
    // 20000 levels go out as blocks of 8192, 8192 and 3616; the first short write ends the loop.
    for (std::size_t at = 0; at < levels.size() && written; at += BLOCK) {
        const std::size_t n = std::min(BLOCK, levels.size() - at);
        if (bits == 8) {
            for (std::size_t i = 0; i < n; ++i) {
                const tape::Level level = levels[at + i];
                bytes[i] = level > 0 ? HIGH_8 : level < 0 ? LOW_8 : MID_8;
            }
            written = sf_write_raw(sound, bytes.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
        } else {
            // Multiplies the level, where the 8-bit branch looks only at its sign, so levels must
            // be -1, 0 or 1 to fit a short.
            for (std::size_t i = 0; i < n; ++i) words[i] = static_cast<short>(levels[at + i] * LEVEL_16);
            written = sf_writef_short(sound, words.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
        }
    }
    if (!written) error = sf_strerror(sound);
    // The close completes the header through memory_write, so the string is a whole file only
    // after it. The error text has to be fetched earlier, while the handle still exists.
    sf_close(sound);
    return written;
}

// Lives on the heap and stays at one address, because libsndfile keeps a pointer to the memory
// member. Moving the unique_ptr does not move it.
struct WavSamples::Handle {
    SNDFILE* sound = nullptr;
    SF_INFO info{};
    // For a file in memory; libsndfile reads through it until the close.
    MemoryFile memory;
    SF_VIRTUAL_IO io{};

    ~Handle() {
        // Runs before the members are destroyed, so the callbacks still have their MemoryFile
        // during the close.
        if (sound != nullptr) sf_close(sound);
    }
};

WavSamples::WavSamples(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defined here, where Handle is complete, as unique_ptr needs that to delete it.
WavSamples::~WavSamples() = default;

// Takes over the handle, so each refusal also closes the sound.
std::unique_ptr<WavSamples> WavSamples::checked(std::unique_ptr<Handle> handle, std::string& error) {
    if (handle->sound == nullptr) {
        error = std::string("not a readable WAV file (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    const SF_INFO& info = handle->info;
    // The format packs container and sample encoding into one integer; the masks separate them.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int minor = info.format & SF_FORMAT_SUBMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
        error = "not a WAV file";
        return nullptr;
    }
    switch (minor) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: break;
    default: error = "not a PCM WAV file: its samples are compressed or of an unknown kind"; return nullptr;
    }
    if (info.channels < 1 || info.channels > 2) {
        error = std::to_string(info.channels) + " channels (1 or 2 are read)";
        return nullptr;
    }
    if (info.samplerate < 8000 || info.samplerate > 96000) {
        error = "a rate of " + std::to_string(info.samplerate) + " Hz (8000 to 96000 Hz are read)";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<WavSamples>(new WavSamples(std::move(handle)));
}

std::unique_ptr<WavSamples> WavSamples::open_file(const std::string& path, std::string& error) {
    auto handle = std::make_unique<Handle>();
    handle->sound = sf_open(path.c_str(), SFM_READ, &handle->info);
    return checked(std::move(handle), error);
}

std::unique_ptr<WavSamples> WavSamples::open_memory(std::string_view bytes, std::string& error) {
    auto handle = std::make_unique<Handle>();
    // Only a view is kept: the caller's bytes must outlive the returned object.
    handle->memory.input = bytes;
    handle->io = memory_io();
    handle->sound = sf_open_virtual(&handle->io, SFM_READ, &handle->info, &handle->memory);
    return checked(std::move(handle), error);
}

unsigned WavSamples::rate() const { return static_cast<unsigned>(handle_->info.samplerate); }
unsigned WavSamples::channels() const { return static_cast<unsigned>(handle_->info.channels); }

std::size_t WavSamples::read(float* out, std::size_t frames) {
    // Counts frames, not floats: 1000 stereo frames fill 2000 floats of out. Zero means the end or
    // an error.
    const sf_count_t got = sf_readf_float(handle_->sound, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool WavSamples::rewind() { return sf_seek(handle_->sound, 0, SEEK_SET) == 0; }

double WavSamples::seconds() const {
    // The cast keeps the fraction: 66150 frames at 44100 Hz give 1.5. The rate is at least 8000,
    // so never a zero divisor.
    return static_cast<double>(handle_->info.frames) / handle_->info.samplerate;
}

}  // namespace kestrive::tapecmd
