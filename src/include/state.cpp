#include "state.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kestrive {

void LineFields::clear() {
    label = NO_TEXT;
    // Most lines touch a few entries and a few dozen bytes: those are
    // restored with fixed-size fills, which need no library call.
    if (fields_dirty_ <= 8) std::fill_n(fields.begin(), 8, NO_TEXT);
    else std::fill_n(fields.begin(), std::min(fields_dirty_, fields.size()), NO_TEXT);
    fields_dirty_ = 0;
    comment = NO_TEXT;
    if (dirty_ <= 64) std::fill_n(field_text.begin(), 64, '\0');
    else if (dirty_ <= 128) std::fill_n(field_text.begin(), 128, '\0');
    else std::fill_n(field_text.begin(), std::min(dirty_, field_text.size()), '\0');
    dirty_ = 0;
    used_ = 0;
    label_length_ = 0;
    comment_length_ = 0;
    upper_size_ = 0;
    joined_blank.clear();
    mnemonic_key = NameKey{};
}

void LineFields::fold_mnemonic() {
    const std::string_view m = mnemonic();
    if constexpr (std::endian::native == std::endian::little) {
        // A mnemonic that fits a table key, with eight bytes of field text
        // readable where it starts, is folded eight bytes at a time.
        if (!m.empty() && m.size() <= MAX_INDEXED_NAME &&
            static_cast<std::size_t>(m.data() - field_text.data()) + 8 <= field_text.size()) {
            constexpr std::uint64_t ONES = 0x0101010101010101ULL;
            constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
            const std::uint64_t valid = m.size() == 8 ? ~0ULL : (1ULL << (8 * m.size())) - 1;
            std::uint64_t w;
            std::memcpy(&w, m.data(), sizeof w);
            w &= valid;
            // High bit of each byte that is a to z: its low seven bits are
            // at least 'a' and at most 'z', and its own high bit is clear.
            const std::uint64_t low = w & ~HIGHS;
            const std::uint64_t lower = (low + ONES * (0x80 - 'a')) & ~(low + ONES * (0x80 - 'z' - 1)) & ~w & HIGHS;
            const std::uint64_t folded = w ^ (lower >> 2);
            std::memcpy(upper_.data(), &folded, sizeof folded);
            upper_size_ = m.size();
            // name_key's rule: a zero byte in the name gives no key. The
            // lowest flag of this test marks the first zero exactly, and
            // the bytes past the name are zeros above it.
            const bool has_zero = (((folded - ONES) & ~folded & HIGHS) & valid) != 0;
            mnemonic_key = NameKey{has_zero ? 0 : folded};
            return;
        }
    }
    // copy_upper's rule: a text longer than the buffer folds to nothing.
    upper_size_ = m.size() <= upper_.size() ? m.size() : 0;
    for (std::size_t i = 0; i < upper_size_; ++i) {
        const char c = m[i];
        upper_[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    mnemonic_key = NameKey{name_key(mnemonic_upper())};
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
    // An instruction or a short data line wrote at most eight bytes: those
    // are emptied with one fixed-size store, which needs no library call.
    static_assert(ENCODED_BYTES <= 8, "the encoder's bytes are emptied by the fixed-size store");
    if (bytes_dirty <= 8) std::fill_n(bytes.begin(), 8, std::uint8_t{0});
    else std::fill_n(bytes.begin(), std::min(bytes_dirty, bytes.size()), std::uint8_t{0});
    bytes_dirty = 0;
    operand_count = 0;
    operand1 = 0;
    operand2 = 0;
    if (included_data.capacity() != 0) {
        included_data.clear();
        included_data.shrink_to_fit();
    }
}

}  // namespace kestrive
