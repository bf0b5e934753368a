#include "objects/object_reader.h"

#include <array>

#include "base/hex_text.h"
#include "base/paths.h"

namespace kestrive {

namespace {

constexpr char END_OF_TEXT = 0x1A;
constexpr std::size_t ADDRESS_SPACE = 0x10000;

// Collects bytes by address and refuses a second byte for an address.
class ImageBuilder {
public:
    ImageBuilder() : cells_(ADDRESS_SPACE, EMPTY) {}

    // Places bytes from address on, wrapping from FFFF to 0000. False when
    // one of the addresses already holds a byte; overlap_address then names
    // the first such address.
    bool place(std::uint32_t address, std::string_view bytes_as_chars) {
        for (std::size_t i = 0; i < bytes_as_chars.size(); ++i) {
            if (!place_one(address + i, static_cast<std::uint8_t>(bytes_as_chars[i]))) return false;
        }
        return true;
    }
    bool place(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!place_one(address + i, bytes[i])) return false;
        }
        return true;
    }
    std::uint16_t overlap_address() const { return overlap_; }

    std::vector<ObjectSegment> segments() const {
        std::vector<ObjectSegment> runs;
        if (count_ == 0) return runs;
        bool in_run = false;
        for (std::size_t a = 0; a < ADDRESS_SPACE; ++a) {
            if (cells_[a] == EMPTY) {
                in_run = false;
                continue;
            }
            if (!in_run) {
                runs.push_back({static_cast<std::uint16_t>(a), {}});
                in_run = true;
            }
            runs.back().bytes.push_back(static_cast<std::uint8_t>(cells_[a]));
        }
        return runs;
    }

private:
    static constexpr std::int16_t EMPTY = -1;

    bool place_one(std::uint32_t address, std::uint8_t byte) {
        const std::size_t a = address % ADDRESS_SPACE;
        if (cells_[a] != EMPTY) {
            overlap_ = static_cast<std::uint16_t>(a);
            return false;
        }
        cells_[a] = byte;
        ++count_;
        return true;
    }

    std::vector<std::int16_t> cells_;
    std::size_t count_ = 0;
    std::uint16_t overlap_ = 0;
};

// The lines of a text object: up to the end-of-text mark, split at LF, the
// CR and trailing blanks removed.
std::vector<std::string_view> split_lines(std::string_view contents) {
    if (std::size_t eot = contents.find(END_OF_TEXT); eot != std::string_view::npos) contents = contents.substr(0, eot);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string_view::npos) end = contents.size();
        std::string_view line = contents.substr(start, end - start);
        // A CR before the LF, and blanks that a hand-typed line may end in.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A character as the message shows it: printable ones quoted, others as a
// hexadecimal code.
std::string shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    std::string text = "byte $";
    append_hex2(text, u);
    return text;
}

std::string hex2(unsigned value) {
    std::string text;
    append_hex2(text, value);
    return text;
}

std::string hex4(unsigned value) {
    std::string text;
    append_hex4(text, value);
    return text;
}

// Reads the hexadecimal digits of text as a number; an error text names
// the first character that is no hexadecimal digit.
std::optional<std::string> parse_hex(std::string_view text, unsigned& value) {
    value = 0;
    for (char c : text) {
        int d = hex_digit(c);
        if (d < 0) return "bad hex digit " + shown(c);
        value = value * 16 + static_cast<unsigned>(d);
    }
    return std::nullopt;
}

// Pairs of hexadecimal digits as bytes.
std::optional<std::string> parse_hex_bytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    for (char c : text) {
        if (hex_digit(c) < 0) return "bad hex digit " + shown(c);
    }
    if (text.size() % 2 != 0) return std::string("odd number of hex digits");
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])));
    }
    return std::nullopt;
}

// A decimal number of at most five digits and at most `limit`.
bool parse_decimal(std::string_view text, std::uint32_t limit, std::uint32_t& value) {
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value <= limit;
}

ObjectReadResult failure(std::size_t line, std::string message) {
    ObjectReadResult result;
    result.error = ObjectReadError{line, std::move(message)};
    return result;
}

std::string overlap_message(const ImageBuilder& image) {
    return "bytes at $" + hex4(image.overlap_address()) + " overlap bytes given before";
}

std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// One DMP line: "AAAA : B0 B1 ... : SS".
std::optional<std::string> read_dmp_line(std::string_view line, ImageBuilder& image) {
    const std::vector<std::string_view> words = split_blanks(line);
    unsigned address = 0;
    if (words[0].size() != 4) return std::string("the address must be four hex digits");
    if (auto fault = parse_hex(words[0], address)) return fault;
    if (words.size() < 2 || words[1] != ":") return std::string("missing ':' after the address");
    std::size_t i = 2;
    std::vector<std::uint8_t> bytes;
    unsigned sum = 0;
    for (; i < words.size() && words[i] != ":"; ++i) {
        if (words[i].size() != 2) return "a byte must be two hex digits, not '" + std::string(words[i]) + "'";
        unsigned byte = 0;
        if (auto fault = parse_hex(words[i], byte)) return fault;
        bytes.push_back(static_cast<std::uint8_t>(byte));
        sum += byte;
    }
    if (bytes.empty()) return std::string("no bytes on the line");
    if (bytes.size() > 8) return std::string("more than 8 bytes on the line");
    if (i + 1 >= words.size()) return std::string("truncated line: the line sum is missing");
    if (i + 2 < words.size()) return "text after the line sum: '" + std::string(words[i + 2]) + "'";
    unsigned given = 0;
    if (words[i + 1].size() != 2) return std::string("the line sum must be two hex digits");
    if (auto fault = parse_hex(words[i + 1], given)) return fault;
    if (given != (sum & 0xFF)) return "bad line sum " + hex2(given) + ", the bytes sum to " + hex2(sum & 0xFF);
    if (!image.place(address, bytes)) return overlap_message(image);
    return std::nullopt;
}

// One Intel HEX record. Sets end_seen for the end-of-file record.
std::optional<std::string> read_hex_record(std::string_view line, ImageBuilder& image, bool& end_seen) {
    if (line.front() != ':') return "a record must start with ':', not " + shown(line.front());
    std::vector<std::uint8_t> bytes;
    if (auto fault = parse_hex_bytes(line.substr(1), bytes)) return fault;
    if (bytes.size() < 5) return std::string("truncated record");
    const std::size_t count = bytes[0];
    if (bytes.size() != count + 5) {
        // Fewer bytes than the count is a cut-off line; more is a record
        // whose count was damaged or that runs on.
        return std::string(bytes.size() < count + 5 ? "truncated record" : "record longer than its count") +
               ": its count is " + std::to_string(count) + " data bytes, the line holds " +
               std::to_string(bytes.size() - 5);
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    const unsigned expected = (256 - (sum & 0xFF)) & 0xFF;
    if (bytes.back() != expected) return "bad checksum " + hex2(bytes.back()) + ", the record needs " + hex2(expected);
    const std::uint8_t type = bytes[3];
    if (type == 0x01) {
        if (count != 0) return std::string("end-of-file record with data bytes");
        end_seen = true;
        return std::nullopt;
    }
    if (type != 0x00) return "wrong record type " + hex2(type) + " (only 00 data and 01 end of file are read)";
    const unsigned address = bytes[1] * 256u + bytes[2];
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    bytes.pop_back();
    if (!image.place(address, bytes)) return overlap_message(image);
    return std::nullopt;
}

}  // namespace

std::optional<ObjectFormat> object_format_of_path(std::string_view path) {
    const std::string extension = lower_extension(path);
    if (extension == ".hex" || extension == ".ihx") return ObjectFormat::HEX;
    if (extension == ".dmp") return ObjectFormat::DMP;
    if (extension == ".pbf") return ObjectFormat::PBF;
    if (extension == ".bin") return ObjectFormat::BIN;
    return std::nullopt;
}

ObjectReadResult read_dmp(std::string_view contents) {
    ImageBuilder image;
    const std::vector<std::string_view> lines = split_lines(contents);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (is_blank(lines[n])) continue;
        if (auto fault = read_dmp_line(lines[n], image)) return failure(n + 1, *fault);
    }
    ObjectReadResult result;
    result.segments = image.segments();
    return result;
}

ObjectReadResult read_hex(std::string_view contents) {
    ImageBuilder image;
    const std::vector<std::string_view> lines = split_lines(contents);
    bool end_seen = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (is_blank(lines[n])) continue;
        // Records past the end, as in two files joined, would be lost.
        if (end_seen) return failure(n + 1, "a record after the end-of-file record");
        if (auto fault = read_hex_record(lines[n], image, end_seen)) return failure(n + 1, *fault);
    }
    if (!end_seen) return failure(0, "no end-of-file record (:00000001FF)");
    ObjectReadResult result;
    result.segments = image.segments();
    return result;
}

ObjectReadResult read_pbf(std::string_view contents) {
    const std::vector<std::string_view> lines = split_lines(contents);
    if (lines.empty() || is_blank(lines[0])) return failure(1, "missing header line NAME,START,END,EXECUTE");

    // The name may itself hold commas: the three numbers are the last fields.
    std::string_view header = lines[0];
    std::array<std::uint32_t, 3> numbers{};
    for (std::size_t k = 3; k-- > 0;) {
        const std::size_t comma = header.rfind(',');
        if (comma == std::string_view::npos || !parse_decimal(header.substr(comma + 1), 0xFFFF, numbers[k])) {
            return failure(1, "the header must read NAME,START,END,EXECUTE with decimal addresses up to 65535");
        }
        header = header.substr(0, comma);
    }
    const std::uint32_t start = numbers[0];
    const std::uint32_t expected_count = ((numbers[1] - start) & 0xFFFF) + 1;

    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> bytes;
    std::size_t last_data_line = 0;
    bool short_line_seen = false;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (is_blank(lines[n])) continue;
        const std::string_view line = lines[n];
        const std::size_t comma = line.rfind(',');
        if (comma == std::string_view::npos) return failure(n + 1, "truncated line: the line sum is missing");
        if (auto fault = parse_hex_bytes(line.substr(0, comma), bytes)) return failure(n + 1, *fault);
        if (bytes.empty()) return failure(n + 1, "no bytes on the line");
        if (bytes.size() > 120) return failure(n + 1, "more than 120 bytes on the line");
        if (short_line_seen) return failure(last_data_line, "a line of fewer than 120 bytes before the last line");
        short_line_seen = bytes.size() < 120;
        last_data_line = n + 1;
        std::uint32_t given = 0;
        if (!parse_decimal(line.substr(comma + 1), 30600, given)) {
            return failure(n + 1, "the line sum must be a decimal number up to 30600");
        }
        std::uint32_t sum = 0;
        for (std::uint8_t b : bytes) sum += b;
        if (given != sum) {
            return failure(n + 1, "bad line sum " + std::to_string(given) + ", the bytes sum to " + std::to_string(sum));
        }
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    if (all.size() != expected_count) {
        return failure(1, "the header gives " + std::to_string(expected_count) + " bytes (" + std::to_string(start) +
                              " to " + std::to_string(numbers[1]) + "), the data lines hold " +
                              std::to_string(all.size()));
    }
    ImageBuilder image;
    image.place(start, all);  // at most 65536 bytes from one start: never overlaps
    ObjectReadResult result;
    result.segments = image.segments();
    result.execute_address = static_cast<std::uint16_t>(numbers[2]);
    result.program_name = std::string(header);
    return result;
}

ObjectReadResult read_bin(std::string_view contents, std::uint16_t load_address) {
    if (contents.size() >= ADDRESS_SPACE) {
        return failure(0, "the file holds " + std::to_string(contents.size()) +
                              " bytes; an object holds at most 65535");
    }
    ImageBuilder image;
    image.place(load_address, contents);
    ObjectReadResult result;
    result.segments = image.segments();
    return result;
}

ObjectReadResult read_object(ObjectFormat format, std::string_view contents, std::uint16_t load_address) {
    switch (format) {
    case ObjectFormat::DMP: return read_dmp(contents);
    case ObjectFormat::PBF: return read_pbf(contents);
    case ObjectFormat::HEX: return read_hex(contents);
    case ObjectFormat::BIN: break;
    }
    return read_bin(contents, load_address);
}

std::string describe_read_error(std::string_view file_name, const ObjectReadError& error) {
    std::string text(file_name);
    text += ": ";
    if (error.line != 0) text += "line " + std::to_string(error.line) + ": ";
    text += error.message;
    return text;
}

}  // namespace kestrive
