// The cassette byte stream of a machine-code file: the models and their
// framing, the checksum, the name block and the whole stream as it is sent.
// Pure functions of their arguments: no samples, no files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrive::tape {

// The old series (1245 to 1255) and the new one (1260 and later) differ in
// the type byte, the character codes of the name, the checksum positions of
// the body and the end mark.
enum class Series : std::uint8_t { OLD, NEW };

std::string_view series_name(Series series);

// The stop bits after the first and after the second nibble of a byte.
struct Framing {
    std::uint8_t first_stops = 1;
    std::uint8_t second_stops = 1;

    // Cells of one byte: two nibbles of a start bit and four data bits each,
    // and the stop bits.
    unsigned cells_per_byte() const { return 10u + first_stops + second_stops; }
    bool operator==(const Framing&) const = default;
};

inline constexpr Framing FRAMING_19{4, 5};
inline constexpr Framing FRAMING_16{1, 5};
inline constexpr Framing FRAMING_14{1, 3};
inline constexpr Framing FRAMING_13{1, 2};

inline constexpr std::uint8_t TYPE_OLD_MACHINE_CODE = 0x26;
inline constexpr std::uint8_t TYPE_NEW_MACHINE_CODE = 0x76;

struct Model {
    std::string_view name;
    Series series;
    // The type byte, the name and the header with their checksums go out
    // in header_framing, the body and the end in body_framing.
    Framing header_framing;
    Framing body_framing;
};

std::uint8_t machine_code_type(Series series);

// The model a --model argument names: letter case is ignored, and a "PC-"
// (or "PC") prefix and a trailing "H" are accepted. Without a model, error
// says why: an unknown model, or one that cannot load machine code.
std::optional<Model> find_model(std::string_view text, std::string& error);

// The names of every model, for messages and the help.
std::string model_list();

// Exchanges the two nibbles of a byte: swap(38) = 83.
constexpr std::uint8_t swap_nibbles(std::uint8_t b) { return static_cast<std::uint8_t>(b << 4 | b >> 4); }

// Adds one byte to a block's checksum: the high nibble with its carry out
// of the byte added back in, then the low nibble, wrapping.
constexpr std::uint8_t checksum_add(std::uint8_t sum, std::uint8_t b) {
    unsigned s = sum + (b >> 4u);
    if (s > 0xFF) s = s - 0x100 + 1;
    return static_cast<std::uint8_t>((s + (b & 0x0Fu)) & 0xFF);
}

std::uint8_t checksum_of(std::span<const std::uint8_t> bytes, std::uint8_t start = 0);

inline constexpr std::size_t NAME_LENGTH = 7;
using NameBlock = std::array<std::uint8_t, 8>;

// A name turned into its block. Names longer than seven characters are
// cut (cut is set). Old series: lower case becomes upper case, and a
// character without an old code is sent as a blank and listed in uncoded.
// New series: a character outside 20 to 7E cannot be sent; it is listed in
// refused and the block is not usable.
struct NameCoding {
    NameBlock block{};
    bool cut = false;
    std::string uncoded;
    std::string refused;
};

NameCoding encode_name(std::string_view name, Series series);

// The name a block holds: the leading 00 bytes dropped, the codes turned
// back into characters (a code without a character reads as "?") and put
// first to last; the end byte 5F is no character.
std::string decode_name(std::span<const std::uint8_t> block, Series series);

// The eight header bytes: four 00, then the address and n - 1, each byte
// nibble-swapped. count is 1 to 65536.
std::array<std::uint8_t, 8> header_block(std::uint16_t address, std::size_t count);

inline constexpr std::size_t MAX_PROGRAM_BYTES = 65536;
// Type byte, name block and header with their checksums.
inline constexpr std::size_t HEAD_BYTES = 19;

// A whole machine-code file as sent: the first HEAD_BYTES bytes in the
// model's header framing, the rest in its body framing.
struct TapeStream {
    std::vector<std::uint8_t> bytes;
    Framing header_framing;
    Framing body_framing;

    Framing framing_of(std::size_t index) const { return index < HEAD_BYTES ? header_framing : body_framing; }
};

// The stream of a program of 1 to 65536 bytes at address.
TapeStream build_stream(const Model& model, const NameBlock& name, std::uint16_t address,
                        std::span<const std::uint8_t> program);

// The number of stream bytes for n data bytes.
std::size_t stream_length(Series series, std::size_t count);

}  // namespace kestrive::tape
