#include "listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "hex_text.h"
#include "../statements/opcodes.h"
#include "../statements/statement.h"

namespace kestrive {

const ErrorEntry ERROR_TABLE[ERROR_TABLE_ROWS] = {
    {3, "Line Length is Too Long"},
    {4, "Oprand Length is Too Long"},
    {5, "LABEL Length is Too Long"},
    {6, "ORG Not Entry"},
    {7, "Operand Not Entry"},
    {8, "EQU without Label"},
    {9, "Illegal Operand"},
    {10, "START Already Defined"},
    {11, "Illegal [,]"},
    {12, "Illegal ['']or[(]or[)]"},
    {13, "LABEL Already Defined"},
    {14, "LABEL Type Mismatch"},
    {15, "Undefined LABEL"},
    {16, "Could Not Defined LABEL"},
    {17, "Operation Type Mismatch"},
    {18, "Operand Range Over"},
    {19, "Jump Address Over"},
    {20, "Output Buffer Over Flow"},
    {21, "Assemble Address Over Flow"},
    {22, "Execute Address Illegal"},
    {23, "Could Not Calculate"},
    {24, "Illegal [if] - [endif]"},
    {25, "Invalid Include File Name"},
    {26, "Could Not Nest Include"},
    {27, "Illegal Register Number"},
    {29, "Illegal Bitmap File Format"},
    {28, "Illegal Binary File Format"},
    {0, "Unknown"},
};

namespace {

// A decimal number with zeros in front up to `width` digits ("%05d", "%03d").
template <class Out>
void append_decimal(Out& out, long long value, std::size_t width) {
    char digits[24];
    std::size_t at = sizeof digits;
    const bool negative = value < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) digits[--at] = '-';
    const std::size_t length = sizeof digits - at;
    if (length < width) out.append(width - length, '0');
    out.append(digits + at, length);
}

// Left-justifies text in width characters; a longer text stays whole.
template <class Out>
void pad_right(Out& out, std::string_view text, std::size_t width) {
    out.append(text);
    if (text.size() < width) out.append(width - text.size(), ' ');
}

enum class Layout { PLAIN, TAB, CONSOLE };

// The listing file ends its lines with CR LF, the console with LF.
std::string_view line_end(Layout layout) {
    return layout == Layout::CONSOLE ? std::string_view("\n") : std::string_view("\r\n");
}

// The parts of one listing entry that every layout needs.
struct Entry {
    std::int32_t line_number = 0;
    std::uint16_t address = 0;
    bool has_cells = false;  // a line that shows its byte cells
    bool is_ds = false;
    bool is_incbin = false;
    std::uint16_t length = 0;
    const std::uint8_t* bytes = nullptr;  // the bytes that the cells show
    std::size_t byte_count = 0;           // bytes available behind `bytes`
    std::string_view cycle;
};

// "%05d:%04X  ": the 1-based line number and the line's address.
template <class Out>
void append_number_and_address(Out& out, std::int32_t line_number, std::uint16_t address) {
    append_decimal(out, static_cast<long long>(line_number) + 1, 5);
    out += ':';
    append_hex4(out, address);
    out += "  ";
}

// Byte cell k: the byte as two digits, or "00" for DS.
template <class Out>
void append_cell(Out& out, const Entry& e, std::size_t k) {
    if (e.is_ds || k >= e.byte_count) out += "00";
    else append_hex2(out, e.bytes[k]);
}

// The first line of an entry, written into `line`, which holds
// FIRST_LINE_CAPACITY characters; gives its length. Every text of a line
// lies in the line's field text, so no line is longer than that text plus
// its fixed columns and padding; the capacity holds more than twice that,
// and nothing is written past it whatever the texts. The length so far is
// kept in a local, so that storing a character never forces it back to
// memory.
constexpr std::size_t FIRST_LINE_CAPACITY = 2 * FIELD_TEXT_SIZE + 256;

std::size_t format_first_line(char* line, const AssemblerState& state, const Entry& e, Layout layout) {
    const LineFields& f = state.line_fields;
    std::size_t n = 0;
    // Most texts of a line are a few characters long: they are copied with
    // two fixed-size moves that may overlap, which costs less than a
    // library call.
    auto put_text = [&](std::string_view text) {
        const std::size_t k = std::min(text.size(), FIRST_LINE_CAPACITY - n);
        char* to = line + n;
        const char* from = text.data();
        if (k >= 8 && k <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + k - 8, from + k - 8, 8);
        } else if (k >= 4 && k < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + k - 4, from + k - 4, 4);
        } else if (k < 4) {
            for (std::size_t i = 0; i < k; ++i) to[i] = from[i];
        } else {
            std::memcpy(to, from, k);
        }
        n += k;
    };
    auto put_char = [&](char c) {
        if (n < FIRST_LINE_CAPACITY) line[n++] = c;
    };
    // Runs of padding are short: 32 characters are stored at once where
    // there is room, and those past `count` are overwritten by whatever
    // comes next or lie past the end of the line.
    auto put_fill = [&](std::size_t count, char c) {
        const std::size_t k = std::min(count, FIRST_LINE_CAPACITY - n);
        if (k <= 32 && FIRST_LINE_CAPACITY - n >= 32) {
            char run[32];
            std::memset(run, c, sizeof run);
            std::memcpy(line + n, run, sizeof run);
        } else {
            std::memset(line + n, c, k);
        }
        n += k;
    };
    auto put_pair = [&](char first, char second) {
        if (FIRST_LINE_CAPACITY - n >= 2) {
            line[n] = first;
            line[n + 1] = second;
            n += 2;
        }
    };
    static constexpr char HEX[] = "0123456789ABCDEF";
    auto put_hex2 = [&](unsigned value) { put_pair(HEX[(value >> 4) & 0xF], HEX[value & 0xF]); };
    // Left-justifies text in width characters; a longer text stays whole.
    auto put_padded = [&](std::string_view text, std::size_t width) {
        put_text(text);
        if (text.size() < width) put_fill(width - text.size(), ' ');
    };

    // "%05d:%04X  ": the 1-based line number and the line's address.
    {
        char digits[24];
        std::size_t at = sizeof digits;
        const long long number = static_cast<long long>(e.line_number) + 1;
        const bool negative = number < 0;
        unsigned long long rest =
            negative ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
        // Two digits at a time from a table of the pairs 00 to 99.
        static constexpr auto PAIRS = [] {
            std::array<char, 200> pairs{};
            for (int k = 0; k < 100; ++k) {
                pairs[static_cast<std::size_t>(2 * k)] = static_cast<char>('0' + k / 10);
                pairs[static_cast<std::size_t>(2 * k + 1)] = static_cast<char>('0' + k % 10);
            }
            return pairs;
        }();
        while (rest >= 100) {
            const std::size_t pair = static_cast<std::size_t>(rest % 100) * 2;
            rest /= 100;
            at -= 2;
            digits[at] = PAIRS[pair];
            digits[at + 1] = PAIRS[pair + 1];
        }
        if (rest >= 10) {
            at -= 2;
            digits[at] = PAIRS[static_cast<std::size_t>(rest) * 2];
            digits[at + 1] = PAIRS[static_cast<std::size_t>(rest) * 2 + 1];
        } else {
            digits[--at] = static_cast<char>('0' + rest);
        }
        if (negative) digits[--at] = '-';
        const std::size_t length = sizeof digits - at;
        if (length < 5) put_fill(5 - length, '0');
        put_text(std::string_view(digits + at, length));
    }
    put_char(':');
    put_hex2((e.address >> 8) & 0xFF);
    put_hex2(e.address & 0xFF);
    put_pair(' ', ' ');

    // Byte field.
    if (e.has_cells) {
        for (std::size_t k = 0; k < BYTES_PER_LISTING_LINE; ++k) {
            if (k < e.length) {
                // Byte cell k: the byte as two digits, or "00" for DS.
                if (e.is_ds || k >= e.byte_count) put_pair('0', '0');
                else put_hex2(e.bytes[k]);
            } else if (layout != Layout::TAB) {
                put_pair(' ', ' ');
            }
        }
        if (layout == Layout::PLAIN) {
            put_pair(' ', ' ');
            put_padded(e.cycle, 7);
        } else if (layout == Layout::CONSOLE) {
            put_pair(' ', ' ');
        } else {
            put_text(e.length % 4 == 1 ? "\t\t" : "\t");
            put_text(e.cycle);
            put_char('\t');
        }
    } else {
        if (layout == Layout::TAB) put_text("\t\t\t");
        else put_fill(layout == Layout::PLAIN ? 17 : 16, ' ');
    }

    // Label field and mnemonic field.
    const bool tab = layout == Layout::TAB;
    if (f.has_label()) {
        // The label and its colon.
        const std::string_view label = f.label_text();
        put_text(label);
        put_char(':');
        if (tab) {
            if (label.size() + 1 < 8) put_char('\t');
        } else if (label.size() + 1 < 13) {
            put_fill(13 - label.size() - 1, ' ');
        }
    } else if (f.has_mnemonic()) {
        if (tab) put_char('\t');
        else put_fill(13, ' ');
    }
    std::size_t w = 0;
    if (f.has_mnemonic()) {
        std::string_view mnemonic = f.mnemonic();
        if (tab) {
            put_text(mnemonic);
            if (mnemonic.size() < 8) put_char('\t');
        } else {
            put_padded(mnemonic, 8);
        }
        w = 8;
    }

    // Operands, one directly after the other.
    const std::size_t fields = f.field_count();
    for (std::size_t i = 1; i < fields; ++i) {
        std::string_view operand = f.field(i);
        put_text(operand);
        w += operand.size();
    }

    // Comment, aligned to COMMENT_COLUMN after the start of the mnemonic field.
    if (f.has_comment()) {
        if (w != 0 && layout == Layout::PLAIN && w < COMMENT_COLUMN) put_fill(COMMENT_COLUMN - w, ' ');
        if (w != 0 && layout == Layout::TAB && w <= 31) put_fill(4 - w / 8, '\t');
        put_text(f.comment_text());
    }
    put_text(line_end(layout));
    return n;
}

// Continuation lines: the bytes after the first four of a line with cells,
// or every byte of an INCBIN block, four per line. When the lines go
// straight into a file's pending text, `file` is that file: it may write
// them out between lines, so that a large block never has to be held.
template <class Out>
void append_continuation_lines(Out& out, const Entry& e, Layout layout, TextOutputFile* file) {
    const std::size_t total = e.is_incbin ? e.byte_count : e.length;
    std::size_t start = e.is_incbin ? 0 : BYTES_PER_LISTING_LINE;
    if (!e.is_incbin && !e.has_cells) return;
    for (; start < total; start += BYTES_PER_LISTING_LINE) {
        out.append(12, ' ');
        for (std::size_t k = start; k < start + BYTES_PER_LISTING_LINE; ++k) {
            if (k < total) append_cell(out, e, k);
            else if (layout != Layout::TAB) out += "  ";
        }
        if (layout == Layout::TAB) out += e.length % 4 == 1 ? "\t\t" : "\t";
        if (e.is_incbin) {
            out += layout == Layout::TAB ? "\tDB\t" : "               DB      ";
            const std::size_t stop = std::min(total, start + BYTES_PER_LISTING_LINE);
            for (std::size_t k = start; k < stop; ++k) {
                out += '$';
                append_cell(out, e, k);
                if (k + 1 < stop) out += ',';
            }
        }
        out += line_end(layout);
        if (file != nullptr) file->commit();
    }
}

}  // namespace

void write_page_header(AssemblerState& state) {
    std::string header(TITLE_TEXT);
    header += REVISION_TEXT;
    header += " - ASSEMBLY LIST OF [";
    header += state.source_path;
    header += "]\n";
    state.listing_file.write(header);
}

void write_listing_line(AssemblerState& state, std::int32_t line_number) {
    if (!state.listing_enabled) return;
    const LineFields& f = state.line_fields;
    const LineOutput& o = state.line_output;

    Entry e;
    e.line_number = line_number;
    e.address = o.line_address;
    const std::uint16_t pseudo = f.has_mnemonic() ? find_pseudo_op(f.mnemonic_key) : NOT_FOUND;
    e.length = o.length;
    e.is_ds = pseudo == PSEUDO_DS;
    e.is_incbin = pseudo == PSEUDO_INCBIN;
    e.has_cells = o.length > 0 && pseudo != PSEUDO_ORG && !e.is_incbin;
    if (e.is_incbin) {
        e.bytes = o.included_data.data();
        e.byte_count = std::min<std::size_t>(o.included_data.size(), o.length);
    } else {
        e.bytes = o.bytes.data();
        e.byte_count = o.bytes.size();
    }
    e.cycle = cycle_text(o.cycle_index);

    const Layout layout = state.tab_listing ? Layout::TAB : Layout::PLAIN;
    TextOutputFile& file = state.listing_file;
    std::string& pending = file.pending_text();
    char first[FIRST_LINE_CAPACITY];
    pending.append(first, format_first_line(first, state, e, layout));
    file.commit();
    append_continuation_lines(pending, e, layout, &file);
    if (state.echo_to_console) {
        std::string& text = state.listing_text;
        text.clear();
        text.append(first, format_first_line(first, state, e, Layout::CONSOLE));
        append_continuation_lines(text, e, Layout::CONSOLE, nullptr);
        state.out() << text;
    }
    if (state.eject_pending) {
        state.listing_file.write("\f");
        write_page_header(state);
        state.eject_pending = false;
    }
}

std::string_view error_message(Status code) {
    for (std::size_t row = 0; row < ERROR_TABLE_SEARCHED; ++row) {
        if (ERROR_TABLE[row].code == static_cast<std::int16_t>(code)) return ERROR_TABLE[row].message;
    }
    return ERROR_TABLE[ERROR_TABLE_ROWS - 1].message;
}

void report_error(AssemblerState& state, std::int32_t line_number, Status code) {
    state.echo_to_console = true;
    state.listing_enabled = true;
    write_listing_line(state, line_number);
    std::string text = "LINE:";
    append_decimal(text, static_cast<long long>(line_number) + 1, 0);
    text += " ERROR CODE:";
    append_decimal(text, code, 3);
    text += ' ';
    text += error_message(code);
    text += '\n';
    state.out() << text;
    state.listing_file.write(text);
}

void write_listing_trailer(AssemblerState& state) {
    TextOutputFile& file = state.listing_file;
    file.write("\nASSEMBLY COMPLETE, NO ERRORS FOUND\n");
    const SymbolTable& symbols = state.symbols;
    if (!symbols.empty()) {
        std::string& out = state.listing_text;
        out.clear();
        out += "\n";
        out += TITLE_TEXT;
        out += REVISION_TEXT;
        out += " - MAP LIST OF [";
        file.write(out);
        file.write(state.source_path);
        file.write("]\n LABEL           : ADDRESS(hex)    LABEL           : ADDRESS(hex)\n"
                   "------------------------------------------------------------------\n");
        // Entry by entry, so that the map never has to be held as a whole.
        const std::size_t count = symbols.size();
        std::string& pending = file.pending_text();
        for (std::size_t i = 0; i < count; ++i) {
            const SymbolEntry e = symbols.entry(i);
            pending += ' ';
            pad_right(pending, e.name, 16);
            pending += ":   ";
            append_hex4(pending, e.value);
            pending += i % 2 == 0 ? "h        " : "h\r\n";
            file.commit();
        }
        if (count % 2 != 0) file.write_lines("\r\n");
    }
    std::string out = "\n START ADDRESS   = ";
    append_hex4(out, state.load_address);
    out += "h\n END ADDRESS     = ";
    append_hex4(out, static_cast<std::uint16_t>(state.location_counter - 1));
    out += "h\n EXECUTE ADDRESS = ";
    append_hex4(out, state.exec_address);
    out += "h\n";
    file.write(out);
}

}  // namespace kestrive
