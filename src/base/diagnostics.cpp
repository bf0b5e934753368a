/*
 * Turns errors, warnings and notes into finished lines of text and hands them to one exit,
 * write(). A message that names a place in a source file starts with that place, the others with
 * the program name. line_error reads the detail and the note that earlier calls left in the object
 * and does not use them up: they stay until clear() or a newer value replaces them. The free
 * functions further down escape and format names, addresses and system reasons for use inside such
 * messages.
 */
#include "base/diagnostics.h"

#include <cstring>

#include "base/hex_text.h"

namespace kestrive {

namespace {

// "FILE:LINE: KIND: TEXT" and a line feed, the form of every line that
// names a place in a source file.
std::string at_line(std::string_view file, LineNumber line, std::string_view kind, std::string_view text) {
    // Only the file name is escaped here; kind and text go in as given, so a line feed in them
    // would split the line.
    std::string out = one_line(file);
    out += ':';
    out += std::to_string(line);
    out += ": ";
    out += kind;
    out += ": ";
    out += text;
    out += '\n';
    return out;
}

// "kestrive: KIND: TEXT", then ": DETAIL" unless it is empty, and a line
// feed.
std::string of_program(std::string_view kind, std::string_view text, std::string_view detail = {}) {
    std::string out(PROGRAM_NAME);
    out += ": ";
    out += kind;
    out += ": ";
    out += text;
    if (!detail.empty()) {
        out += ": ";
        out += detail;
    }
    out += '\n';
    return out;
}

}  // namespace

void Diagnostics::set_note(std::string file, LineNumber line, std::string text) {
    note_file_ = std::move(file);
    note_line_ = line;
    note_text_ = std::move(text);
}

void Diagnostics::write(const std::string& line) {
    if (stream_ == nullptr) return;
    if (console_ != nullptr) console_->flush();
    *stream_ << line;
    stream_->flush();
}

void Diagnostics::line_error(std::string_view file, LineNumber line, Status code, std::string_view message,
                             std::string_view fallback_detail) {
    // The error and its note are put together in one string, so a single write() sends both.
    std::string text = one_line(file);
    text += ':';
    text += std::to_string(line);
    text += ": error ";
    std::string digits = std::to_string(code);
    // Pads the code to three digits: 9 becomes "009" and 18 becomes "018". The size test keeps the
    // unsigned subtraction from wrapping for longer codes.
    if (digits.size() < 3) text.append(3 - digits.size(), '0');
    text += digits;
    text += ": ";
    text += message;
    const std::string_view detail = detail_.empty() ? fallback_detail : std::string_view(detail_);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    text += '\n';
    // The note's text alone decides whether there is a note, which is why clear() can leave its
    // file and line as they were.
    if (!note_text_.empty()) text += at_line(note_file_, note_line_, "note", note_text_);
    write(text);
}

void Diagnostics::error(std::string_view message, std::string_view detail) {
    write(of_program("error", message, detail));
}

void Diagnostics::line_warning(std::string_view file, LineNumber line, std::string_view warning) {
    write(at_line(file, line, "warning", warning));
}

void Diagnostics::warning(std::string_view warning) { write(of_program("warning", warning)); }

void Diagnostics::text(std::string_view lines) { write(std::string(lines)); }

namespace {

// The text with every control byte (below 20h, and 7Fh) written as an
// escape: line feed, carriage return and tab by name when `named`, every
// other one as \xNN.
std::string escaped(std::string_view text, bool named) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed; without the cast, bytes from 80h up, as in UTF-8 names, would
        // compare below 20h and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (named && c == '\n') {
            out += "\\n";
        } else if (named && c == '\r') {
            out += "\\r";
        } else if (named && c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            append_hex2(out, byte);
        }
    }
    return out;
}

}  // namespace

std::string one_line(std::string_view text) { return escaped(text, true); }

std::string hex_escaped(std::string_view text) { return escaped(text, false); }

std::string quoted(std::string_view text) {
    std::string out = "'";
    out += one_line(text);
    out += '\'';
    return out;
}

std::string hex_address(std::uint64_t address) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    // Starting at 12 gives at least four digits, so 1Fh shows as "001Fh"; 12345h moves shift to 16
    // and shows five. The bound of 60 keeps the shift count below the 64 bits of the address.
    int shift = 12;
    while (shift < 60 && (address >> (shift + 4)) != 0) shift += 4;
    for (; shift >= 0; shift -= 4) out += DIGITS[(address >> shift) & 0xF];
    out += 'h';
    return out;
}

std::string system_reason(int error_number) {
    const char* reason = std::strerror(error_number);
    return reason != nullptr ? std::string(reason) : "error " + std::to_string(error_number);
}

std::string cannot(std::string_view what, std::string_view name, int error_number) {
    std::string text = "cannot ";
    text += what;
    text += ' ';
    text += quoted(name);
    text += ": ";
    text += system_reason(error_number);
    return text;
}

}  // namespace kestrive
