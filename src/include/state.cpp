#include "state.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kestrive {

namespace {

// The position of the first zero byte of the n bytes at text, or n: eight
// bytes are tested at a time, then the rest one by one.
std::size_t zero_byte_at(const char* text, std::size_t n) {
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ONES = 0x0101010101010101ULL;
        constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
        for (; at + 8 <= n; at += 8) {
            std::uint64_t w;
            std::memcpy(&w, text + at, sizeof w);
            // The lowest high bit set marks the first zero byte exactly.
            if (const std::uint64_t zero = (w - ONES) & ~w & HIGHS; zero != 0) {
                return at + static_cast<std::size_t>(std::countr_zero(zero) / 8);
            }
        }
    }
    while (at < n && text[at] != '\0') ++at;
    return at;
}

}  // namespace

void LineFields::clear() {
    label = NO_TEXT;
    fields.fill(NO_TEXT);
    comment = NO_TEXT;
    std::fill_n(field_text.begin(), std::min(dirty_, field_text.size()), '\0');
    dirty_ = 0;
    used_ = 0;
    mnemonic_upper.clear();
    joined_blank.clear();
    mnemonic_key = NameKey{};
}

void LineFields::index_texts(std::size_t written) {
    dirty_ = std::min(written, field_text.size());
    used_ = 0;
    while (used_ < fields.size() && fields[used_] != NO_TEXT) {
        // text_at's length, counted in place.
        const std::int16_t offset = fields[used_];
        std::size_t length = 0;
        if (offset >= 0 && static_cast<std::size_t>(offset) < field_text.size()) {
            const char* text = field_text.data() + offset;
            const std::size_t limit = field_text.size() - static_cast<std::size_t>(offset);
            length = zero_byte_at(text, limit);
        }
        lengths_[used_] = static_cast<std::uint16_t>(length);
        ++used_;
    }
}

std::string_view LineFields::text_at(std::int16_t offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) >= field_text.size()) return {};
    const char* start = field_text.data() + offset;
    return {start, strnlen(start, field_text.size() - static_cast<std::size_t>(offset))};
}

void LineOutput::clear() {
    opcode_index = 0;
    line_address = 0;
    length = 0;
    cycle_index = 0;
    bytes.fill(0);
    operand_count = 0;
    operand1 = 0;
    operand2 = 0;
    included_data.clear();
    included_data.shrink_to_fit();
}

}  // namespace kestrive
