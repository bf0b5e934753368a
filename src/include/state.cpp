#include "state.h"

#include <algorithm>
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
    std::fill_n(bytes.begin(), std::clamp(bytes_dirty, ENCODED_BYTES, bytes.size()), std::uint8_t{0});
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
