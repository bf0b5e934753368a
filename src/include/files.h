// Owning wrappers of C stdio files, closed on every path. Input keeps a
// read-ahead block of its own, since sources are read a line at a time;
// output is collected and written in large blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kestrive {

// Removes what a failed write left at path, but only when path names a
// regular file itself: a symbolic link, a device (/dev/full, say) or a pipe
// that a user named as the output is left as it is. True when it removed
// the file.
bool remove_partial_output(const std::string& path);

class InputFile {
public:
    InputFile() = default;
    // Takes ownership of an open stdio file.
    explicit InputFile(std::FILE* f) : file_(f) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept { take(other); }
    InputFile& operator=(InputFile&& other) noexcept;
    ~InputFile() { close(); }

    // Opens a regular file for reading in binary mode. A directory, or any
    // path that cannot be opened, gives a closed file, with errno telling
    // why (EISDIR for a directory).
    static InputFile open(const std::string& path);

    bool is_open() const { return file_ != nullptr; }
    void close();

    // The bytes already read ahead and not yet taken; refills the buffer
    // when it is empty. An empty view means end of file.
    std::basic_string_view<unsigned char> buffered() {
        if (position_ >= filled_) refill();
        return {buffer_.get() + position_, filled_ - position_};
    }
    // Takes n bytes of buffered().
    void consume(std::size_t n) { position_ += n; }
    bool rewind_to_start() { return seek(0); }
    bool seek(long offset);
    // Size in bytes by seeking to the end; the position is left at the end.
    // Negative when the file cannot be measured.
    long long size_by_seek();
    std::size_t read_block(void* destination, std::size_t bytes);

private:
    static constexpr std::size_t BLOCK = 16384;

    void refill();
    void take(InputFile& other) noexcept;

    std::FILE* file_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

// A text file of the listing and object layout: every "\n" handed to it is
// written as CR LF, on every platform. Text is collected in one buffer and
// written whenever FLUSH_SIZE bytes of it are pending.
class TextOutputFile {
public:
    // A writer may store this many bytes at tail() before it commits them.
    static constexpr std::size_t LINE_ROOM = 1024;

    TextOutputFile();
    TextOutputFile(const TextOutputFile&) = delete;
    TextOutputFile& operator=(const TextOutputFile&) = delete;
    ~TextOutputFile() { close(); }

    // Creates (or empties) the file. False when it cannot be created.
    bool create(const std::string& path);
    void write(std::string_view text);
    // Text whose lines already end with CR LF.
    void write_lines(std::string_view text);
    // Where the next pending text goes, for a writer that formats lines
    // (ended by CR LF) straight into the buffer: LINE_ROOM bytes are free
    // there, since pending text is written out before it reaches FLUSH_SIZE
    // bytes. The writer then hands the end of what it stored to commit().
    char* tail() { return buffer_.get() + size_; }
    void commit(char* end) {
        size_ = static_cast<std::size_t>(end - buffer_.get());
        if (size_ >= FLUSH_SIZE) flush();
    }
    // Closes the file; false when any write or the close failed.
    bool close();

private:
    // Pending text is written once it reaches this size.
    static constexpr std::size_t FLUSH_SIZE = 65536;
    static constexpr std::size_t CAPACITY = FLUSH_SIZE + LINE_ROOM;

    // Adds text as it is, writing out the buffer whenever it fills.
    void append(const char* text, std::size_t length);
    void flush();

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    // CAPACITY bytes, of which the first size_ are pending; size_ stays
    // below FLUSH_SIZE between calls.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

}  // namespace kestrive
