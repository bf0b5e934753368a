#include "object_file.h"

#include <cerrno>
#include <cstdio>

#include "hex_text.h"

namespace kestrive {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr char END_OF_TEXT = 0x1A;

// Lines of 8 bytes: address, the bytes, and the low 8 bits of their sum.
std::string format_dmp(std::span<const std::uint8_t> image, std::uint16_t address) {
    std::string out;
    for (std::size_t start = 0; start < image.size(); start += 8) {
        auto line = image.subspan(start, std::min<std::size_t>(8, image.size() - start));
        append_hex4(out, address);
        out += " : ";
        unsigned sum = 0;
        for (std::uint8_t b : line) {
            append_hex2(out, b);
            out += ' ';
            sum += b;
        }
        out += ": ";
        append_hex2(out, sum & 0xFF);
        out += LINE_END;
        address = static_cast<std::uint16_t>(address + 8);
    }
    return out;
}

// A header line, then lines of 120 bytes each with the decimal sum.
std::string format_pbf(std::span<const std::uint8_t> image, const ObjectLayout& layout, const std::string& name) {
    std::string out = name;
    out += ',' + std::to_string(layout.load_address);
    out += ',' + std::to_string(static_cast<std::uint16_t>(layout.location_counter - 1));
    out += ',' + std::to_string(layout.exec_address);
    out += LINE_END;
    for (std::size_t start = 0; start < image.size(); start += 120) {
        auto line = image.subspan(start, std::min<std::size_t>(120, image.size() - start));
        unsigned sum = 0;
        for (std::uint8_t b : line) {
            append_hex2(out, b);
            sum += b;
        }
        out += ',' + std::to_string(sum);
        out += LINE_END;
    }
    return out;
}

// Intel HEX data records of 16 bytes, then the end-of-file record.
std::string format_hex(std::span<const std::uint8_t> image, std::uint16_t address) {
    std::string out;
    for (std::size_t start = 0; start < image.size(); start += 16) {
        auto record = image.subspan(start, std::min<std::size_t>(16, image.size() - start));
        unsigned sum = static_cast<unsigned>(record.size()) + (address >> 8) + (address & 0xFF);
        out += ':';
        append_hex2(out, static_cast<unsigned>(record.size()));
        append_hex4(out, address);
        out += "00";
        for (std::uint8_t b : record) {
            append_hex2(out, b);
            sum += b;
        }
        append_hex2(out, (256 - (sum & 0xFF)) & 0xFF);
        out += LINE_END;
        address = static_cast<std::uint16_t>(address + 16);
    }
    out += ":00000001FF";
    out += LINE_END;
    return out;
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
    std::string out;
    switch (format) {
    case ObjectFormat::DMP: out = format_dmp(image, layout.load_address); break;
    case ObjectFormat::PBF: out = format_pbf(image, layout, program_name); break;
    case ObjectFormat::HEX: out = format_hex(image, layout.load_address); break;
    case ObjectFormat::BIN: return std::string(image.begin(), image.end());
    }
    out += END_OF_TEXT;
    return out;
}

bool write_object_file(AssemblerState& state, std::uint16_t byte_count) {
    const ObjectLayout layout{state.load_address, state.location_counter, state.exec_address, state.start_seen};
    const std::size_t count = std::min<std::size_t>(byte_count, state.object_image.size());
    const std::string bytes = format_object(state.object_format, std::span(state.object_image.data(), count), layout,
                                            pbf_program_name(state.base_name, state.start_seen));

    std::FILE* file = std::fopen(state.object_path.c_str(), "wb");
    if (file == nullptr) {
        const int reason = errno;
        state.out() << "File Create Error.\n";
        state.diagnostics.error("File Create Error.", cannot("create", state.object_path, reason));
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int reason = written ? 0 : errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        // A partial object would load as a damaged program: leave none.
        std::remove(state.object_path.c_str());
        state.out() << "File Create Error.\n";
        state.diagnostics.error("File Create Error.", cannot("write", state.object_path, reason));
        return false;
    }
    return true;
}

}  // namespace kestrive
