#include "state.h"

#include <cstring>

namespace kestrive {

void LineFields::clear() {
    label = NO_TEXT;
    fields.fill(NO_TEXT);
    comment = NO_TEXT;
    field_text.fill(0);
}

std::string_view LineFields::text_at(std::int16_t offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) >= field_text.size()) return {};
    const char* start = field_text.data() + offset;
    return {start, strnlen(start, field_text.size() - static_cast<std::size_t>(offset))};
}

std::size_t LineFields::field_count() const {
    std::size_t n = 0;
    while (n < fields.size() && fields[n] != NO_TEXT) ++n;
    return n;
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
