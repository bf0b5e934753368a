// Diagnostics for people and tools, written to standard error apart from
// the console: one line for the failure that ends a run, in the form that
// editors and build logs understand,
//
//     FILE:LINE: error NNN: MESSAGE: DETAIL      (a failing source line)
//     kestrive: error: MESSAGE: DETAIL           (a failure outside any line)
//
// at most one note after it, and warnings. The stage that raises an error
// records its detail here; the run writes the line once, when it reports
// the error.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "base/error_codes.h"

namespace kestrive {

inline constexpr std::string_view PROGRAM_NAME = "kestrive";

// The number of a source line as the listing and the diagnostics show it:
// the first line of a file is 1. Wide enough that no file of any length
// shows a wrapped or negative number.
using LineNumber = std::int64_t;

class Diagnostics {
public:
    // Where the lines go; nothing is written without a stream. The console,
    // when given, is flushed first, so that a diagnostic follows the console
    // text it belongs to.
    void set_stream(std::ostream* stream, std::ostream* console = nullptr) {
        stream_ = stream;
        console_ = console;
    }

    // Records what the message of an error leaves out and gives the code
    // back, so that a stage can write `return diagnostics.raise(code, ...)`.
    // A later raise replaces the detail: the error that travels up is the
    // last one raised.
    Status raise(Status code, std::string detail) {
        detail_ = std::move(detail);
        return code;
    }
    // Records a detail without a code.
    void set_detail(std::string detail) { detail_ = std::move(detail); }
    const std::string& detail() const { return detail_; }
    // A note line to follow the error line ("FILE:LINE: note: TEXT").
    void set_note(std::string file, LineNumber line, std::string text);
    // Forgets the detail and the note (at the start of every line).
    void clear() {
        detail_.clear();
        note_text_.clear();
    }

    // "FILE:LINE: error NNN: MESSAGE: DETAIL" with the recorded detail (or
    // the fallback when none was recorded), then the note, if any.
    void line_error(std::string_view file, LineNumber line, Status code, std::string_view message,
                    std::string_view fallback_detail);
    // "kestrive: error: MESSAGE: DETAIL".
    void error(std::string_view message, std::string_view detail);
    // "FILE:LINE: warning: TEXT".
    void line_warning(std::string_view file, LineNumber line, std::string_view text);
    // "kestrive: warning: TEXT".
    void warning(std::string_view text);
    // Free text such as the usage synopsis.
    void text(std::string_view text);

private:
    void write(const std::string& line);

    std::ostream* stream_ = nullptr;
    std::ostream* console_ = nullptr;
    std::string detail_;
    std::string note_file_;
    LineNumber note_line_ = 0;
    std::string note_text_;
};

// The text with control bytes written as escapes (\n, \r, \t, \xNN), so
// that every diagnostic stays one line whatever a name holds.
std::string one_line(std::string_view text);

// The text with every control byte (below 20h, and 7Fh) written as \xNN,
// the form the disassembler's and the simulator's messages use.
std::string hex_escaped(std::string_view text);

// The text between single quotes, as one_line writes it: 'TEXT'.
std::string quoted(std::string_view text);

// An address as the map shows it: four upper-case hex digits and "h".
std::string hex_address(std::uint64_t address);

// The system's reason for an error number (strerror).
std::string system_reason(int error_number);

// "cannot open 'NAME': REASON" and the like, for the current errno.
std::string cannot(std::string_view what, std::string_view name, int error_number);

}  // namespace kestrive
