#include "object_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hex_text.h"

namespace kestrive {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr char END_OF_TEXT = 0x1A;

// Where the formatted text goes: one string, which is written out to the
// file (when there is one) each time it reaches FLUSH_SIZE, so that an
// object file never has to be held whole.
class ObjectSink {
public:
    explicit ObjectSink(std::FILE* file) : file_(file) {
        if (file_ != nullptr) text_.reserve(FLUSH_SIZE + 512);
    }
    std::string& text() { return text_; }
    void line_done() {
        if (file_ != nullptr && text_.size() >= FLUSH_SIZE) write_out();
    }
    // Writes what is left; false when any write failed.
    bool finish() {
        write_out();
        return written_;
    }
    std::string take() { return std::move(text_); }

private:
    static constexpr std::size_t FLUSH_SIZE = 16384;

    void write_out() {
        if (file_ != nullptr && !text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size())
            written_ = false;
        text_.clear();
    }

    std::FILE* file_;
    std::string text_;
    bool written_ = true;
};

// Each line is formatted into a local array with plain stores and handed
// to the sink whole.

// Lines of 8 bytes: address, the bytes, and the low 8 bits of their sum.
void format_dmp(ObjectSink& sink, std::span<const std::uint8_t> image, std::uint16_t address) {
    char line[4 + 3 + 8 * 3 + 2 + 2 + 2];
    for (std::size_t start = 0; start < image.size(); start += 8) {
        auto bytes = image.subspan(start, std::min<std::size_t>(8, image.size() - start));
        char* p = put_hex4(line, address);
        std::memcpy(p, " : ", 3);
        p += 3;
        unsigned sum = 0;
        for (std::uint8_t b : bytes) {
            p = put_hex2(p, b);
            *p++ = ' ';
            sum += b;
        }
        std::memcpy(p, ": ", 2);
        p = put_hex2(p + 2, sum & 0xFF);
        std::memcpy(p, LINE_END.data(), LINE_END.size());
        p += LINE_END.size();
        sink.text().append(line, static_cast<std::size_t>(p - line));
        sink.line_done();
        address = static_cast<std::uint16_t>(address + 8);
    }
}

// A header line, then lines of 120 bytes each with the decimal sum.
void format_pbf(ObjectSink& sink, std::span<const std::uint8_t> image, const ObjectLayout& layout,
                const std::string& name) {
    std::string& out = sink.text();
    out += name;
    out += ',' + std::to_string(layout.load_address);
    out += ',' + std::to_string(static_cast<std::uint16_t>(layout.location_counter - 1));
    out += ',' + std::to_string(layout.exec_address);
    out += LINE_END;
    char digits[120 * 2];
    for (std::size_t start = 0; start < image.size(); start += 120) {
        auto bytes = image.subspan(start, std::min<std::size_t>(120, image.size() - start));
        char* p = digits;
        unsigned sum = 0;
        for (std::uint8_t b : bytes) {
            p = put_hex2(p, b);
            sum += b;
        }
        out.append(digits, static_cast<std::size_t>(p - digits));
        out += ',' + std::to_string(sum);
        out += LINE_END;
        sink.line_done();
    }
}

// Intel HEX data records of 16 bytes, then the end-of-file record.
void format_hex(ObjectSink& sink, std::span<const std::uint8_t> image, std::uint16_t address) {
    char line[1 + 2 + 4 + 2 + 16 * 2 + 2 + 2];
    for (std::size_t start = 0; start < image.size(); start += 16) {
        auto record = image.subspan(start, std::min<std::size_t>(16, image.size() - start));
        unsigned sum = static_cast<unsigned>(record.size()) + (address >> 8) + (address & 0xFF);
        line[0] = ':';
        char* p = put_hex2(line + 1, static_cast<unsigned>(record.size()));
        p = put_hex4(p, address);
        p[0] = '0';
        p[1] = '0';
        p += 2;
        for (std::uint8_t b : record) {
            p = put_hex2(p, b);
            sum += b;
        }
        p = put_hex2(p, (256 - (sum & 0xFF)) & 0xFF);
        std::memcpy(p, LINE_END.data(), LINE_END.size());
        p += LINE_END.size();
        sink.text().append(line, static_cast<std::size_t>(p - line));
        sink.line_done();
        address = static_cast<std::uint16_t>(address + 16);
    }
    std::string& out = sink.text();
    out += ":00000001FF";
    out += LINE_END;
}

// The whole object in the given format into the sink.
void format_into(ObjectSink& sink, ObjectFormat format, std::span<const std::uint8_t> image,
                 const ObjectLayout& layout, const std::string& program_name) {
    switch (format) {
    case ObjectFormat::DMP: format_dmp(sink, image, layout.load_address); break;
    case ObjectFormat::PBF: format_pbf(sink, image, layout, program_name); break;
    case ObjectFormat::HEX: format_hex(sink, image, layout.load_address); break;
    case ObjectFormat::BIN:
        sink.text().append(reinterpret_cast<const char*>(image.data()), image.size());
        return;
    }
    sink.text() += END_OF_TEXT;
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
