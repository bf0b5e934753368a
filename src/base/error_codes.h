// Result codes shared by every stage. 0 is success; every other value that
// ends a run is an ErrorCode with a text in the error table of the listing.
#pragma once

#include <cstdint>

namespace kestrive {

using Status = std::uint16_t;

enum ErrorCode : Status {
    OK = 0,
    END_OF_SOURCE = 2,  // read_line: end of file; assemble_line: end of the main source
    ERR_LINE_TOO_LONG = 3,
    ERR_OPERAND_TOO_LONG = 4,
    ERR_LABEL_TOO_LONG = 5,
    ERR_ORG_NOT_ENTRY = 6,
    ERR_OPERAND_NOT_ENTRY = 7,
    ERR_EQU_WITHOUT_LABEL = 8,
    ERR_ILLEGAL_OPERAND = 9,
    ERR_START_ALREADY_DEFINED = 10,
    ERR_ILLEGAL_COMMA = 11,
    ERR_ILLEGAL_QUOTE_OR_PAREN = 12,
    ERR_LABEL_ALREADY_DEFINED = 13,
    ERR_LABEL_TYPE_MISMATCH = 14,
    ERR_UNDEFINED_LABEL = 15,
    ERR_COULD_NOT_DEFINE_LABEL = 16,
    ERR_OPERATION_TYPE_MISMATCH = 17,
    ERR_OPERAND_RANGE_OVER = 18,
    ERR_JUMP_ADDRESS_OVER = 19,
    ERR_OUTPUT_BUFFER_OVERFLOW = 20,
    ERR_ASSEMBLE_ADDRESS_OVERFLOW = 21,
    ERR_EXECUTE_ADDRESS_ILLEGAL = 22,
    ERR_COULD_NOT_CALCULATE = 23,
    ERR_ILLEGAL_IF_ENDIF = 24,
    ERR_INVALID_INCLUDE_NAME = 25,
    ERR_COULD_NOT_NEST_INCLUDE = 26,
    ERR_ILLEGAL_REGISTER_NUMBER = 27,
    ERR_ILLEGAL_BINARY_FORMAT = 28,
    ERR_ILLEGAL_BITMAP_FORMAT = 29,
};

}  // namespace kestrive
