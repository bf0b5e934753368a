// Reading a tape file from its byte stream, whichever way the bytes come:
// a .tap file's bytes, or bytes that the demodulator finds in a recording.
// The parser asks for one byte at a time and never for more than the file
// holds, so that a recording's tail is never read as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tape/stream.h"

namespace kestrive::tape {

// One byte asked of a source, or why there is none.
struct ByteRead {
    enum class Status : std::uint8_t {
        BYTE,
        // The recording holds no lead-in anywhere: nothing to read.
        NO_SIGNAL,
        // The signal or the file ends: no further byte.
        END,
        // A zero cell where a stop bit must be, or the signal lost between
        // the two nibbles of a byte.
        FRAMING,
    };
    Status status = Status::BYTE;
    std::uint8_t value = 0;
    // Where in the recording the byte (or the fault) was found, in
    // seconds; negative for a byte stream, which has no time.
    double seconds = -1;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual ByteRead next() = 0;
};

// The bytes of a .tap file, in order.
class StreamSource final : public ByteSource {
public:
    explicit StreamSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ByteRead next() override;
    // The bytes not yet read.
    std::size_t remaining() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

enum class FileKind : std::uint8_t { MACHINE_CODE, BASIC, BASIC_PASSWORD, DATA, UNKNOWN };

// What a type byte stands for: the kind and the series (for an unknown
// type, the series is a guess by its high nibble and means nothing).
struct TypeInfo {
    FileKind kind = FileKind::UNKNOWN;
    Series series = Series::NEW;
    // "BASIC program, old series", "unknown type".
    std::string_view description;
};

TypeInfo type_info(std::uint8_t type);

enum class Fault : std::uint8_t { NO_SIGNAL, NOT_MACHINE_CODE, CHECKSUM, FRAMING, ENDS_EARLY, END_MARK };

// What was read. For a machine-code file, address and data are the
// program; for every kind, stream holds every byte read, in order, and
// body_length the number of body bytes.
struct TapeFile {
    std::uint8_t type = 0;
    TypeInfo info;
    std::string name;
    bool name_read = false;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
    std::size_t body_length = 0;
    std::vector<std::uint8_t> stream;
    // Bytes 1 to 4 of the header are 00 in every known file.
    bool odd_header = false;
};

struct ParseResult {
    TapeFile file;
    std::optional<Fault> fault;
    // The fault in words, with what it concerns: the block and its bytes,
    // the byte index, the time in the recording.
    std::string message;

    bool ok() const { return !fault.has_value(); }
};

enum class ParseGoal : std::uint8_t {
    // Machine code only: any other type ends the reading after the name
    // block with NOT_MACHINE_CODE.
    MACHINE_CODE,
    // Any type, walked to its end with every checksum verified.
    WHOLE_STREAM,
};

ParseResult parse_tape(ByteSource& source, ParseGoal goal);

}  // namespace kestrive::tape
