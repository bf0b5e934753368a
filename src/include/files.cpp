#include "files.h"

#include <sys/stat.h>

namespace kestrive {

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = other.file_;
        other.file_ = nullptr;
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
        std::fclose(f);
        return InputFile{};
    }
    return InputFile{f};
}

void InputFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

long long InputFile::size_by_seek() {
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long position = std::ftell(file_);
    return position < 0 ? -1 : static_cast<long long>(position);
}

bool TextOutputFile::create(const std::string& path) {
    close();
    failed_ = false;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void TextOutputFile::write(std::string_view text) {
    if (file_ == nullptr) return;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start && std::fwrite(text.data() + start, 1, stop - start, file_) != stop - start) failed_ = true;
        if (end == std::string_view::npos) break;
        if (std::fwrite("\r\n", 1, 2, file_) != 2) failed_ = true;
        start = end + 1;
    }
}

void TextOutputFile::put(char c) {
    if (c == '\n') {
        write("\n");
    } else if (file_ != nullptr && std::fputc(c, file_) == EOF) {
        failed_ = true;
    }
}

bool TextOutputFile::close() {
    if (file_ == nullptr) return !failed_;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace kestrive
