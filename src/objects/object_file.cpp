/*
 * Turns an assembled image into one of four object formats, either as a string in memory or as a
 * file on disk. Both routes go through format_into, which picks the formatter and closes the text
 * formats with an end mark; a BIN file alone skips it and is written straight from the image. The
 * formatters see only a sink, so they need not know whether their text is kept or streamed. Write
 * failures are remembered in the sink and surface when write_object_file calls finish, which must
 * happen before the file is closed.
 */
#include "objects/object_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/files.h"
#include "base/hex_text.h"

namespace kestrive {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr char END_OF_TEXT = 0x1A;

// Where the formatted text goes: one string, which is written out to the
// file (when there is one) each time FLUSH_SIZE bytes are pending, so that
// an object file never has to be held whole. Without a file the string
// grows and holds the whole text.
class ObjectSink {
public:
    // The sink borrows the file: whoever opened it closes it, after finish.
    explicit ObjectSink(std::FILE* file) : file_(file) {
        if (file_ != nullptr) text_.reserve(FLUSH_SIZE);
    }
    void append(std::string_view text) {
        text_.append(text);
        // The size is checked after appending, so the pending text can exceed FLUSH_SIZE by part
        // of the last piece, and no piece is split.
        if (file_ != nullptr && text_.size() >= FLUSH_SIZE) write_out();
    }
    void append(const char* text, std::size_t length) { append(std::string_view(text, length)); }
    void push_back(char c) { append(std::string_view(&c, 1)); }
    // Writes what is left; false when any write failed.
    bool finish() {
        // This empties the string even when there is no file, so a sink that holds the text is
        // read with take and not finished first.
        write_out();
        return written_;
    }
    std::string take() { return std::move(text_); }

private:
    static constexpr std::size_t FLUSH_SIZE = 16384;

    void write_out() {
        // One short write makes the result false for good; later writes do not reset it.
        if (file_ != nullptr && !text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size())
            written_ = false;
        // Cleared after a failed write too, so the pending text stays bounded while the formatter
        // runs on to its end.
        text_.clear();
    }

    std::FILE* file_;
    std::string text_;
    bool written_ = true;
};

// Lines of 8 bytes: address, the bytes, and the low 8 bits of their sum.
void format_dmp(ObjectSink& sink, std::span<const std::uint8_t> image, std::uint16_t address) {
    for (std::size_t start = 0; start < image.size(); start += 8) {
        const auto bytes = image.subspan(start, std::min<std::size_t>(8, image.size() - start));
        append_hex4(sink, address);
        sink.append(" : ");
        unsigned sum = 0;
        for (std::uint8_t b : bytes) {
            append_hex2(sink, b);
            sink.push_back(' ');
            sum += b;
        }
        sink.append(": ");
        // Bytes 01 02 FF add up to 102 hex, so the line ends in 02.
        append_hex2(sink, sum & 0xFF);
        sink.append(LINE_END);
        // The address wraps from FFF8 to 0000, staying within the four digits printed.
        address = static_cast<std::uint16_t>(address + 8);
    }
}

// A header line, then lines of 120 bytes each with the decimal sum.
void format_pbf(ObjectSink& sink, std::span<const std::uint8_t> image, const ObjectLayout& layout,
                const std::string& name) {
    sink.append(name);
    sink.append(',' + std::to_string(layout.load_address));
    // The location counter is one past the last byte, and this field is the last address itself.
    // With load address B830 and counter B840 the two fields read 47152 and 47167. The cast turns
    // a counter of 0 into 65535.
    sink.append(',' + std::to_string(static_cast<std::uint16_t>(layout.location_counter - 1)));
    sink.append(',' + std::to_string(layout.exec_address));
    sink.append(LINE_END);
    for (std::size_t start = 0; start < image.size(); start += 120) {
        const auto bytes = image.subspan(start, std::min<std::size_t>(120, image.size() - start));
        unsigned sum = 0;
        for (std::uint8_t b : bytes) {
            append_hex2(sink, b);
            sum += b;
        }
        sink.push_back(',');
        // Unlike the DMP sum this one is not cut to 8 bits; a full line reaches at most 120 * 255
        // = 30600.
        sink.append(std::to_string(sum));
        sink.append(LINE_END);
    }
}

// Intel HEX data records of 16 bytes, then the end-of-file record.
void format_hex(ObjectSink& sink, std::span<const std::uint8_t> image, std::uint16_t address) {
    for (std::size_t start = 0; start < image.size(); start += 16) {
        const auto record = image.subspan(start, std::min<std::size_t>(16, image.size() - start));
        // The checksum also covers the length and both address bytes; the record type 00 adds
        // nothing.
        unsigned sum = static_cast<unsigned>(record.size()) + (address >> 8) + (address & 0xFF);
        sink.push_back(':');
        append_hex2(sink, static_cast<unsigned>(record.size()));
        append_hex4(sink, address);
        sink.append("00");
        for (std::uint8_t b : record) {
            append_hex2(sink, b);
            sum += b;
        }
        // The two's complement of the sum. Bytes 01 02 at B830 give 02 + B8 + 30 + 01 + 02 = ED,
        // so the checksum is 13. The outer mask turns 256 into 00 when the low byte of the sum is
        // 0.
        append_hex2(sink, (256 - (sum & 0xFF)) & 0xFF);
        sink.append(LINE_END);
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
        // Returns instead of breaking, because the end mark below would add a byte to the raw
        // image.
        return;
    }
    sink.append(std::string_view(&END_OF_TEXT, 1));
}

}  // namespace

std::string pbf_program_name(const std::string& base_name, bool start_seen) {
    const std::string extension = start_seen ? ".EXE" : ".BIN";
    // Only the last extension is replaced: "A.B.ASM" becomes "A.B.BIN", and a name without a dot
    // just gains the extension.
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

bool write_object_file(const std::string& path, ObjectFormat format, std::span<const std::uint8_t> image,
                       const ObjectLayout& layout, const std::string& base_name, Diagnostics& diagnostics,
                       std::ostream& console) {
    // Binary mode keeps the C library from translating line ends, which would alter both the
    // explicit CR LF pairs and raw image bytes.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        // Saved at once, since the console output below may change errno.
        const int reason = errno;
        console << "File Create Error.\n";
        diagnostics.error("File Create Error.", cannot("create", path, reason));
        return false;
    }
    bool written;
    if (format == ObjectFormat::BIN) {
        written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    } else {
        ObjectSink sink(file);
        format_into(sink, format, image, layout, pbf_program_name(base_name, layout.start_seen));
        written = sink.finish();
    }
    int reason = written ? 0 : errno;
    // fclose writes out what stdio still buffers, so a full disk may show up only here. It stands
    // first in the condition so that the file is closed even after a failed write, whose own
    // reason is then kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        // A partial object would load as a damaged program: leave none.
        remove_partial_output(path);
        console << "File Create Error.\n";
        diagnostics.error("File Create Error.", cannot("write", path, reason));
        return false;
    }
    return true;
}

}  // namespace kestrive
