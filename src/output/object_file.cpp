#include "object_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "hex_text.h"

namespace kestrive {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr char END_OF_TEXT = 0x1A;

// Where the formatted text goes: one string, which is written out to the
// file (when there is one) each time FLUSH_SIZE bytes are pending, so that
// an object file never has to be held whole. Without a file the string
// grows and holds the whole text. Lines are formatted in place at tail(),
// where LINE_ROOM bytes are always free, and taken with commit().
class ObjectSink {
public:
    // The longest line: a PBF line of 120 bytes, its sum and line end.
    static constexpr std::size_t LINE_ROOM = 512;

    explicit ObjectSink(std::FILE* file) : file_(file), text_(FLUSH_SIZE + LINE_ROOM, '\0') {}
    char* tail() { return text_.data() + used_; }
    void commit(char* end) {
        used_ = static_cast<std::size_t>(end - text_.data());
        if (text_.size() - used_ < LINE_ROOM) {
            if (file_ != nullptr) write_out();
            else text_.resize(2 * text_.size());
        }
    }
    // Text of any length.
    void append(std::string_view text) {
        while (!text.empty()) {
            const std::size_t k = std::min(text.size(), LINE_ROOM);
            std::memcpy(tail(), text.data(), k);
            commit(tail() + k);
            text.remove_prefix(k);
        }
    }
    // Writes what is left; false when any write failed.
    bool finish() {
        write_out();
        return written_;
    }
    std::string take() {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    static constexpr std::size_t FLUSH_SIZE = 16384;

    void write_out() {
        if (file_ != nullptr && used_ != 0 && std::fwrite(text_.data(), 1, used_, file_) != used_) written_ = false;
        used_ = 0;
    }

    std::FILE* file_;
    std::string text_;
    std::size_t used_ = 0;
    bool written_ = true;
};

// Stores the line end; gives the end.
char* put_line_end(char* to) {
    std::memcpy(to, LINE_END.data(), LINE_END.size());
    return to + LINE_END.size();
}

// Lines of 8 bytes: address, the bytes, and the low 8 bits of their sum.
void format_dmp(ObjectSink& sink, std::span<const std::uint8_t> image, std::uint16_t address) {
    static_assert(4 + 3 + 8 * 3 + 2 + 2 + 2 <= ObjectSink::LINE_ROOM);
    for (std::size_t start = 0; start < image.size(); start += 8) {
        const std::size_t count = std::min<std::size_t>(8, image.size() - start);
        const std::uint8_t* bytes = image.data() + start;
        char* p = put_hex4(sink.tail(), address);
        std::memcpy(p, " : ", 3);
        p += 3;
        unsigned sum = 0;
        auto put_byte = [&](std::uint8_t b) {
            p = put_hex2(p, b);
            *p++ = ' ';
            sum += b;
        };
        // A whole line, nearly every one, with a count the compiler knows.
        if (count == 8) {
            for (std::size_t k = 0; k < 8; ++k) put_byte(bytes[k]);
        } else {
            for (std::size_t k = 0; k < count; ++k) put_byte(bytes[k]);
        }
        std::memcpy(p, ": ", 2);
        sink.commit(put_line_end(put_hex2(p + 2, sum & 0xFF)));
        address = static_cast<std::uint16_t>(address + 8);
    }
}

// A header line, then lines of 120 bytes each with the decimal sum.
void format_pbf(ObjectSink& sink, std::span<const std::uint8_t> image, const ObjectLayout& layout,
                const std::string& name) {
    sink.append(name);
    sink.append(',' + std::to_string(layout.load_address));
    sink.append(',' + std::to_string(static_cast<std::uint16_t>(layout.location_counter - 1)));
    sink.append(',' + std::to_string(layout.exec_address));
    sink.append(LINE_END);
    // 120 bytes of two digits, a comma, a sum of at most 5 digits.
    static_assert(120 * 2 + 1 + 5 + 2 <= ObjectSink::LINE_ROOM);
    for (std::size_t start = 0; start < image.size(); start += 120) {
        auto bytes = image.subspan(start, std::min<std::size_t>(120, image.size() - start));
        char* p = sink.tail();
        unsigned sum = 0;
        for (std::uint8_t b : bytes) {
            p = put_hex2(p, b);
            sum += b;
        }
        *p++ = ',';
        p = std::to_chars(p, p + 5, sum).ptr;
        sink.commit(put_line_end(p));
    }
}

// Intel HEX data records of 16 bytes, then the end-of-file record.
void format_hex(ObjectSink& sink, std::span<const std::uint8_t> image, std::uint16_t address) {
    static_assert(1 + 2 + 4 + 2 + 16 * 2 + 2 + 2 <= ObjectSink::LINE_ROOM);
    for (std::size_t start = 0; start < image.size(); start += 16) {
        auto record = image.subspan(start, std::min<std::size_t>(16, image.size() - start));
        unsigned sum = static_cast<unsigned>(record.size()) + (address >> 8) + (address & 0xFF);
        char* p = sink.tail();
        *p = ':';
        p = put_hex2(p + 1, static_cast<unsigned>(record.size()));
        p = put_hex4(p, address);
        p[0] = '0';
        p[1] = '0';
        p += 2;
        for (std::uint8_t b : record) {
            p = put_hex2(p, b);
            sum += b;
        }
        sink.commit(put_line_end(put_hex2(p, (256 - (sum & 0xFF)) & 0xFF)));
        address = static_cast<std::uint16_t>(address + 16);
    }
    sink.append(":00000001FF");
    sink.append(LINE_END);
}

// The whole object in the given format into the sink.
void format_into(ObjectSink& sink, ObjectFormat format, std::span<const std::uint8_t> image,
                 const ObjectLayout& layout, const std::string& program_name) {
    switch (format) {
    case ObjectFormat::DMP: format_dmp(sink, image, layout.load_address); break;
    case ObjectFormat::PBF: format_pbf(sink, image, layout, program_name); break;
    case ObjectFormat::HEX: format_hex(sink, image, layout.load_address); break;
    case ObjectFormat::BIN:
        sink.append(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
        return;
    }
    sink.append(std::string_view(&END_OF_TEXT, 1));
}

}  // namespace

std::string pbf_program_name(const std::string& base_name, bool start_seen) {
    const std::string extension = start_seen ? ".EXE" : ".BIN";
    std::size_t dot = base_name.rfind('.');
    if (dot == std::string::npos) return base_name + extension;
    return base_name.substr(0, dot) + extension;
}

std::string format_object(ObjectFormat format, std::span<const std::uint8_t> image, const ObjectLayout& layout,
                          const std::string& program_name) {
    ObjectSink sink(nullptr);
    format_into(sink, format, image, layout, program_name);
    return sink.take();
}

bool write_object_file(AssemblerState& state, std::uint16_t byte_count) {
    const ObjectLayout layout{state.load_address, state.location_counter, state.exec_address, state.start_seen};
    const std::size_t count = std::min<std::size_t>(byte_count, state.object_image.size());
    const std::span<const std::uint8_t> image(state.object_image.data(), count);

    std::FILE* file = std::fopen(state.object_path.c_str(), "wb");
    if (file == nullptr) {
        const int reason = errno;
        state.out() << "File Create Error.\n";
        state.diagnostics.error("File Create Error.", cannot("create", state.object_path, reason));
        return false;
    }
    bool written;
    if (state.object_format == ObjectFormat::BIN) {
        written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    } else {
        ObjectSink sink(file);
        format_into(sink, state.object_format, image, layout, pbf_program_name(state.base_name, state.start_seen));
        written = sink.finish();
    }
    int reason = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        // A partial object would load as a damaged program: leave none.
        remove_partial_output(state.object_path);
        state.out() << "File Create Error.\n";
        state.diagnostics.error("File Create Error.", cannot("write", state.object_path, reason));
        return false;
    }
    return true;
}

}  // namespace kestrive
