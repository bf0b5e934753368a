#include "state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kestrive {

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
    pseudo_op.reset();
    operand1 = 0;
    operand2 = 0;
    if (included_data.capacity() != 0) {
        included_data.clear();
        included_data.shrink_to_fit();
    }
}

}  // namespace kestrive
