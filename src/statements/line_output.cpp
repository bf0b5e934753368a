#include "statements/line_output.h"

namespace kestrive {

void LineOutput::clear() {
    opcode_index = 0;
    line_address = 0;
    length = 0;
    cycle_index = 0;
    bytes.fill(0);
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
