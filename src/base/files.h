// Owning wrappers of C stdio files, closed on every path. Input keeps a
// read-ahead block of its own, since sources are read a line at a time;
// output is collected and written in large blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrive {

// Removes what a failed write left at path, but only when path names a
// regular file itself: a symbolic link, a device (/dev/full, say) or a pipe
// that a user named as the output is left as it is. True when it removed
// the file.
bool remove_partial_output(const std::string& path);

// Why a whole file could not be read or written: the step that failed
// ("open", "read" or "write") and the system's error number.
struct FileFailure {
    std::string_view step;
    int reason = 0;
};

// "cannot STEP 'PATH': REASON", or "cannot STEP KIND 'PATH': REASON" with
// a kind of file; the path as given (the caller escapes control
// characters).
std::string describe_failure(const FileFailure& failure, std::string_view path, std::string_view kind = {});

// Opens a file for reading and makes sure it is no directory, reading
// nothing. A directory fails at "read" with EISDIR, as reading it would.
std::optional<FileFailure> check_readable(const std::string& path);

// The whole file in contents; a directory fails at "read" with EISDIR.
std::optional<FileFailure> read_whole_file(const std::string& path, std::string& contents);

// Creates or empties the file and writes contents as its bytes; every
// failure is at "write". After a failed write the partial file is removed
// as remove_partial_output does.
std::optional<FileFailure> write_whole_file(const std::string& path, std::string_view contents);

// True when both paths lead to one existing file: the same device and
// inode, however the names reach it (a symbolic link, a hard link, "./").
bool same_file(const std::string& a, const std::string& b);

// What tells one file from every other: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path leads to; nothing when there is none.
std::optional<FileIdentity> identity_of(const std::string& path);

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
    // True when path names a file, not a directory, other than the one this
    // file has open (another device or inode): a second name of the same
    // file, such as a link or the same path spelt differently, is not.
    bool is_other_file(const std::string& path) const;
    // The identity of the open file; nothing when none is open.
    std::optional<FileIdentity> identity() const;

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

// A text file of the listing and object layout: every "\n" handed to write()
// is written as CR LF, on every platform. Text is collected in one buffer
// of fixed size and written out whenever the buffer is full.
class TextOutputFile {
public:
    TextOutputFile();
    TextOutputFile(const TextOutputFile&) = delete;
    TextOutputFile& operator=(const TextOutputFile&) = delete;
    ~TextOutputFile() { close(); }

    // Creates (or empties) the file. False when it cannot be created.
    bool create(const std::string& path);
    void write(std::string_view text);
    // Text whose lines already end with CR LF.
    void write_lines(std::string_view text) { append(text); }
    // Text taken as it is, for a writer that puts lines (ended by CR LF)
    // together piece by piece; the names are those of std::string, so that
    // one formatter serves both.
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append(const char* text, std::size_t length) {
        if (length < BUFFER_SIZE - size_) {
            std::copy_n(text, length, buffer_.get() + size_);
            size_ += length;
        } else {
            append_across(text, length);
        }
    }
    void append(std::size_t count, char c) {
        if (count < BUFFER_SIZE - size_) {
            std::fill_n(buffer_.get() + size_, count, c);
            size_ += count;
        } else {
            append_across(count, c);
        }
    }
    void push_back(char c) {
        buffer_[size_++] = c;
        if (size_ == BUFFER_SIZE) flush();
    }
    // Closes the file; false when any write or the close failed.
    bool close();

private:
    static constexpr std::size_t BUFFER_SIZE = 65536;

    // The appends of a text that fills the buffer: the buffer is written
    // out each time it is full.
    void append_across(const char* text, std::size_t length);
    void append_across(std::size_t count, char c);
    void flush();

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    // BUFFER_SIZE bytes, of which the first size_ are pending; size_ stays
    // below BUFFER_SIZE between calls.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

}  // namespace kestrive
