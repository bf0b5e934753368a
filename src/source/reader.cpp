#include "source/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/paths.h"

namespace kestrive {

Status read_line(InputFile& file, LineBuffer& buffer) {
    std::size_t stored = 0;
    return read_line(file, buffer, stored);
}

Status read_line(InputFile& file, LineBuffer& buffer, std::size_t& stored) {
    stored = 0;
    std::size_t taken = 0;
    // Works through the file's read-ahead buffer a block at a time.
    while (taken < LINE_READ_LIMIT) {
        auto block = file.buffered();
        if (block.empty()) {
            buffer[stored] = '\0';
            return END_OF_SOURCE;
        }
        const std::size_t n = std::min(block.size(), LINE_READ_LIMIT - taken);
        const unsigned char* bytes = block.data();
        const void* lf = std::memchr(bytes, '\n', n);
        const std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes) : n;
        for (std::size_t i = 0; i < end; ++i) {
            const unsigned char c = bytes[i];
            if (c == 26) {
                file.consume(i + 1);
                buffer[stored] = '\0';
                return END_OF_SOURCE;
            }
            // A carriage return is dropped, but it counts as one of the bytes taken.
            if (c != '\r') buffer[stored++] = static_cast<char>(c);
        }
        if (lf != nullptr) {
            file.consume(end + 1);
            buffer[stored] = '\0';
            return OK;
        }
        file.consume(n);
        taken += n;
    }
    buffer[stored] = '\0';
    return ERR_LINE_TOO_LONG;
}

Status read_line(InputFile& file, LineBuffer& buffer, std::string_view& line) {
    const auto block = file.buffered();
    const std::size_t n = std::min(block.size(), LINE_READ_LIMIT);
    const unsigned char* bytes = block.data();
    // A line with a line feed and neither a carriage return nor a Ctrl-Z
    // before it is seen in place.
    if (const void* lf = std::memchr(bytes, '\n', n)) {
        const auto end = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes);
        if (std::memchr(bytes, '\r', end) == nullptr && std::memchr(bytes, 26, end) == nullptr) {
            line = std::string_view(reinterpret_cast<const char*>(bytes), end);
            file.consume(end + 1);
            return OK;
        }
    }
    std::size_t stored = 0;
    const Status status = read_line(file, buffer, stored);
    line = std::string_view(buffer.data(), stored);
    return status;
}

void skip_byte_order_mark(InputFile& file) {
    auto head = file.buffered();
    if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) file.consume(3);
}

namespace {

// The name in the directory of the file that holds the line: the holder's
// path up to and including its last "/" or "\", then the name. Empty when
// the name is empty or begins with "/" or "\", or when the path has
// neither.
std::string beside_holder(const SourceStack& sources, std::string_view name) {
    std::string beside = directory_part(sources.current_file());
    if (name.empty() || name.front() == '/' || name.front() == '\\' || beside.empty()) return {};
    beside += name;
    return beside;
}

}  // namespace

InputFile open_named_file(const SourceStack& sources, std::string_view name, std::string& opened_path,
                          std::string& failure, std::string* unused_beside) {
    opened_path = std::string(name);
    InputFile file = InputFile::open(opened_path);
    std::string beside;
    if (file.is_open()) {
        if (unused_beside != nullptr) {
            beside = beside_holder(sources, name);
            if (!beside.empty() && file.is_other_file(beside)) *unused_beside = std::move(beside);
        }
        return file;
    }
    const int first_reason = errno;
    failure = cannot("open", name, first_reason);

    beside = beside_holder(sources, name);
    if (beside.empty()) return file;
    file = InputFile::open(beside);
    if (file.is_open()) {
        opened_path = std::move(beside);
        return file;
    }
    const int second_reason = errno;
    failure += ", nor " + quoted(beside) + ": " + system_reason(second_reason);
    return file;
}

void warn_unused_beside(Diagnostics& d, const SourceStack& sources, std::string_view name,
                        std::string_view beside) {
    d.line_warning(sources.current_file(), sources.current_line(),
                   quoted(name) + " is taken from the working directory; " + quoted(beside) +
                       " beside this file is not used");
}

Status push_include(SourceStack& sources, Diagnostics& d, bool has_operand, std::string_view operand,
                    bool warn_unused) {
    if (sources.depth >= MAX_INCLUDE_DEPTH)
        return d.raise(ERR_COULD_NOT_NEST_INCLUDE, "more than " + std::to_string(MAX_INCLUDE_DEPTH) +
                                                       " INCLUDE files open at once");
    if (!has_operand) return d.raise(ERR_ILLEGAL_OPERAND, "INCLUDE needs a file name: INCLUDE (NAME)");
    if (operand.size() < 3) return d.raise(ERR_INVALID_INCLUDE_NAME, quoted(operand) + " names no file");
    if (operand.front() != '(' || operand.back() != ')')
        return d.raise(ERR_ILLEGAL_OPERAND, quoted(operand) + " is no file name in parentheses: INCLUDE (NAME)");
    std::string path;
    std::string failure;
    std::string beside;
    const std::string_view name = operand.substr(1, operand.size() - 2);
    InputFile file = open_named_file(sources, name, path, failure, warn_unused ? &beside : nullptr);
    if (!file.is_open()) return d.raise(ERR_INVALID_INCLUDE_NAME, failure);
    // Named while the INCLUDE line is still the current one.
    if (!beside.empty()) warn_unused_beside(d, sources, name, beside);
    sources.note_read(file);
    skip_byte_order_mark(file);
    sources.include_files[sources.depth] = std::move(file);
    ++sources.depth;
    sources.paths[sources.depth] = std::move(path);
    sources.ended[sources.depth] = false;
    // The step that opened the file is counted on the new level and brings
    // this to 1, the number of the file's first line.
    sources.line_number[sources.depth] = 0;
    return OK;
}

void pop_include(SourceStack& sources) {
    if (sources.depth == 0) return;
    sources.include_files[sources.depth - 1].close();
    --sources.depth;
}

}  // namespace kestrive
