// Reading source lines, and the stack of open INCLUDE files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/error_codes.h"
#include "base/files.h"
#include "source/line_fields.h"
#include "source/source_stack.h"

namespace kestrive {

// Reads one line into the buffer and ends it with a zero byte: 0 after a
// line feed, 2 at end of file or Ctrl-Z, 3 after 256 bytes without either.
// Carriage returns are dropped but count towards the 256 bytes.
Status read_line(InputFile& file, LineBuffer& buffer);
// The same, and `stored` the number of bytes stored before the zero byte
// that ends them (a zero byte read from the file is among them).
Status read_line(InputFile& file, LineBuffer& buffer, std::size_t& stored);
// The same line as `line`: a line that needs no change (a line feed within
// the read-ahead bytes, no carriage return, no Ctrl-Z) is seen where it
// lies, valid until the file is read again; any other is read into the
// buffer, and `line` is that buffer's text up to the zero byte after it.
Status read_line(InputFile& file, LineBuffer& buffer, std::string_view& line);

// Skips a UTF-8 byte-order mark (EF BB BF) at the file's read position,
// which is its very start when this is called.
void skip_byte_order_mark(InputFile& file);

// Opens the file that an INCLUDE or INCBIN line names: the name as written
// (relative to the working directory), else, when the name does not begin
// with "/" or "\", the same name in the directory of the file that holds
// the line. opened_path receives the path that was opened; on failure the
// file is closed and failure tells the name and the system's reason. When
// the name opened as written and unused_beside is given, it receives the
// path beside the holding file if that names another file, which is then
// not used (it is left as it was otherwise).
InputFile open_named_file(const SourceStack& sources, std::string_view name, std::string& opened_path,
                          std::string& failure, std::string* unused_beside = nullptr);

// The warning, on the line being read, that `name` was taken from the
// working directory and the other file `beside` the holding file was not.
void warn_unused_beside(Diagnostics& diagnostics, const SourceStack& sources, std::string_view name,
                        std::string_view beside);

// Opens the file named by an INCLUDE operand "(NAME)" as a new level.
// has_operand false means the statement had no operand field.
// Failures record their detail in diagnostics. With warn_unused (pass 1,
// so that a line warns once) a file taken from the working directory while
// another of its name stands beside the holding file draws the warning of
// warn_unused_beside.
Status push_include(SourceStack& sources, Diagnostics& diagnostics, bool has_operand, std::string_view operand,
                    bool warn_unused);

// Closes the innermost INCLUDE file and returns to the file that included it.
void pop_include(SourceStack& sources);

}  // namespace kestrive
