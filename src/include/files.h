// Owning wrappers of C stdio files. Sources are read byte by byte, so the
// buffered stdio reader is the fastest portable choice; the wrappers close
// the file on every path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrive {

class InputFile {
public:
    InputFile() = default;
    explicit InputFile(std::FILE* f) : file_(f) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    InputFile& operator=(InputFile&& other) noexcept;
    ~InputFile() { close(); }

    // Opens a regular file for reading in binary mode. A directory, or any
    // path that cannot be opened, gives a closed file.
    static InputFile open(const std::string& path);

    bool is_open() const { return file_ != nullptr; }
    void close();

    // Next byte, or EOF.
    int get() { return std::getc(file_); }
    bool rewind_to_start() { return std::fseek(file_, 0, SEEK_SET) == 0; }
    bool seek(long offset) { return std::fseek(file_, offset, SEEK_SET) == 0; }
    // Size in bytes by seeking to the end; the position is left at the end.
    // Negative when the file cannot be measured.
    long long size_by_seek();
    std::size_t read_block(void* buffer, std::size_t bytes) { return std::fread(buffer, 1, bytes, file_); }

private:
    std::FILE* file_ = nullptr;
};

// A file written in the spec'd text layout: every "\n" handed to it is
// written as CR LF, on every platform.
class TextOutputFile {
public:
    TextOutputFile() = default;
    TextOutputFile(const TextOutputFile&) = delete;
    TextOutputFile& operator=(const TextOutputFile&) = delete;
    ~TextOutputFile() { close(); }

    // Creates (or empties) the file. False when it cannot be created.
    bool create(const std::string& path);
    bool is_open() const { return file_ != nullptr; }
    void write(std::string_view text);
    void put(char c);
    // Closes the file; false when any write or the close failed.
    bool close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace kestrive
