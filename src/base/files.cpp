/*
 * Reads and writes files through C stdio and reports failures by value, as a FileFailure, a bool
 * or an errno left for the caller. The whole-file functions open, transfer and close in one call,
 * while InputFile and TextOutputFile keep a file open with a buffer between it and the caller. In
 * InputFile the stdio position runs ahead of the bytes taken, so whatever moves it must also drop
 * the buffer. TextOutputFile remembers a failed write and reports it at close(). Error numbers are
 * saved before any cleanup call that could change errno.
 */
#include "base/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/diagnostics.h"

namespace kestrive {

bool remove_partial_output(const std::string& path) {
    // lstat looks at the name itself; stat would follow a symbolic link to a regular file, and the
    // link would then be removed.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::remove(path.c_str()) == 0;
}

std::string describe_failure(const FileFailure& failure, std::string_view path, std::string_view kind) {
    std::string text = "cannot ";
    text += failure.step;
    if (!kind.empty()) {
        text += ' ';
        text += kind;
    }
    text += " '";
    text += path;
    text += "': ";
    text += system_reason(failure.reason);
    return text;
}

namespace {

// Opens path for reading; a directory is closed again and fails at "read".
std::optional<FileFailure> open_for_reading(const std::string& path, std::FILE*& file) {
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return FileFailure{"open", errno};
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        // When fstat fails, info is still all zero and is no directory, so errno is used. It is
        // read before fclose can change it.
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        std::fclose(file);
        file = nullptr;
        return FileFailure{S_ISDIR(info.st_mode) ? "read" : "open", reason};
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileFailure> check_readable(const std::string& path) {
    std::FILE* file = nullptr;
    if (auto failure = open_for_reading(path, file)) return failure;
    std::fclose(file);
    return std::nullopt;
}

std::optional<FileFailure> read_whole_file(const std::string& path, std::string& contents) {
    std::FILE* file = nullptr;
    if (auto failure = open_for_reading(path, file)) return failure;
    // Cleared after the open has succeeded: a failed open leaves the caller's contents alone,
    // while a failed read leaves the bytes read so far.
    contents.clear();
    char block[16384];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) != 0) contents.append(block, got);
    // Holds a meaningful value only if ferror reports a failure below; after a normal end of file
    // it is ignored.
    const int reason = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return FileFailure{"read", reason};
    return std::nullopt;
}

std::optional<FileFailure> write_whole_file(const std::string& path, std::string_view contents) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return FileFailure{"write", errno};
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    int reason = errno;
    // The close writes what stdio still holds, so it can fail too (a full
    // device).
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return std::nullopt;
    // The first failure gives the reason: errno from the close is taken only when fwrite itself
    // had succeeded.
    if (written) reason = errno;
    remove_partial_output(path);
    return FileFailure{"write", reason};
}

// Overwrites file_ without closing it, so this object must hold no open file: the move constructor
// starts empty and the assignment closes first. The read-ahead bytes move along with their
// positions, so reading goes on at the same byte.
void InputFile::take(InputFile& other) noexcept {
    file_ = other.file_;
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
    filled_ = other.filled_;
    other.file_ = nullptr;
    other.position_ = other.filled_ = 0;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // On self-assignment, close() would shut the very file that is to be taken over.
    if (this != &other) {
        close();
        take(other);
    }
    return *this;
}

InputFile InputFile::open(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return InputFile{};
    // A directory opens for reading on some systems but holds no bytes to
    // read; it is no source file.
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        std::fclose(f);
        // Puts the reason back after fclose, since a closed InputFile tells its caller why through
        // errno.
        errno = reason;
        return InputFile{};
    }
    return InputFile{f};
}

namespace {

FileIdentity identity_in(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return identity_in(status);
}

bool same_file(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = identity_of(a);
    // Two empty optionals compare equal, so without the test of first two missing paths would
    // count as one file.
    return first && first == identity_of(b);
}

std::optional<FileIdentity> InputFile::identity() const {
    struct stat status {};
    if (file_ == nullptr || fstat(fileno(file_), &status) != 0) return std::nullopt;
    return identity_in(status);
}

bool InputFile::is_other_file(const std::string& path) const {
    struct stat other {};
    const std::optional<FileIdentity> mine = identity();
    // False also covers the case where either identity is unknown, so it does not prove that both
    // are the same file.
    if (!mine || stat(path.c_str(), &other) != 0 || S_ISDIR(other.st_mode)) return false;
    return identity_in(other) != *mine;
}

void InputFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    buffer_.reset();
    position_ = filled_ = 0;
}

void InputFile::refill() {
    position_ = filled_ = 0;
    if (file_ == nullptr) return;
    if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(BLOCK);
    filled_ = std::fread(buffer_.get(), 1, BLOCK, file_);
}

bool InputFile::seek(long offset) {
    // The buffered bytes belong to the old position; if they were kept, buffered() would go on
    // handing them out after the seek.
    position_ = filled_ = 0;
    return file_ != nullptr && std::fseek(file_, offset, SEEK_SET) == 0;
}

long long InputFile::size_by_seek() {
    position_ = filled_ = 0;
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long position = std::ftell(file_);
    return position < 0 ? -1 : static_cast<long long>(position);
}

std::size_t InputFile::read_block(void* destination, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(destination);
    // Relies on position_ not passing filled_, so consume() must not be given more than buffered()
    // returned; otherwise this subtraction wraps.
    std::size_t from_buffer = std::min(bytes, filled_ - position_);
    if (from_buffer != 0) {
        std::memcpy(out, buffer_.get() + position_, from_buffer);
        position_ += from_buffer;
    }
    if (from_buffer == bytes || file_ == nullptr) return from_buffer;
    // The rest goes straight to the destination, past the buffer. With 100 bytes buffered and 1000
    // asked for, 100 are copied and 900 read; the buffer is then used up, and the next buffered()
    // refills from the byte after them.
    return from_buffer + std::fread(out + from_buffer, 1, bytes - from_buffer, file_);
}

TextOutputFile::TextOutputFile() : buffer_(std::make_unique_for_overwrite<char[]>(BUFFER_SIZE)) {}

bool TextOutputFile::create(const std::string& path) {
    // Finishes a file still open from before, whose result is lost here; a caller who needs it
    // calls close() first.
    close();
    failed_ = false;
    size_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void TextOutputFile::append_across(const char* text, std::size_t length) {
    while (length != 0) {
        // With 65000 bytes pending and 1000 to add, 536 fill the buffer, it is flushed, and 464
        // start the next one. An exact fit comes here too and is flushed at once, which keeps
        // size_ below BUFFER_SIZE, as push_back needs.
        const std::size_t k = std::min(length, BUFFER_SIZE - size_);
        std::copy_n(text, k, buffer_.get() + size_);
        size_ += k;
        text += k;
        length -= k;
        if (size_ == BUFFER_SIZE) flush();
    }
}

void TextOutputFile::append_across(std::size_t count, char c) {
    while (count != 0) {
        const std::size_t k = std::min(count, BUFFER_SIZE - size_);
        std::fill_n(buffer_.get() + size_, k, c);
        size_ += k;
        count -= k;
        if (size_ == BUFFER_SIZE) flush();
    }
}

void TextOutputFile::write(std::string_view text) {
    if (file_ == nullptr) return;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // A last piece without a line feed gets no CR LF, so a line can be put together over
            // several calls.
            append(text.data() + start, text.size() - start);
            break;
        }
        append(text.data() + start, end - start);
        append("\r\n", 2);
        start = end + 1;
    }
}

void TextOutputFile::flush() {
    // Without a file (none created, or closed) text is dropped.
    if (file_ != nullptr && size_ != 0 && std::fwrite(buffer_.get(), 1, size_, file_) != size_) failed_ = true;
    // Emptied even after a failed write, or the loops in append_across would find no room and
    // never end.
    size_ = 0;
}

bool TextOutputFile::close() {
    // A repeated close, such as the destructor's, touches nothing and gives the same answer as the
    // first.
    if (file_ == nullptr) return !failed_;
    flush();
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace kestrive
