#include "listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "hex_text.h"
#include "../isa/isa.h"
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

// The digits of every number from 00 to 99, number k at 2 * k.
constexpr std::array<char, 200> DECIMAL_PAIRS = [] {
    std::array<char, 200> pairs{};
    for (std::size_t k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

// Stores a decimal number with zeros in front up to `width` digits ("%05d",
// "%03d") at to; gives the end. At most 20 + width characters.
char* put_decimal(char* to, long long value, std::size_t width) {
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
    for (std::size_t k = length; k < width; ++k) *to++ = '0';
    std::memcpy(to, digits + at, length);
    return to + length;
}

// Copies text to `to`; gives the end. Most texts of a line are a few
// characters long: they are copied with two fixed-size moves that may
// overlap, which costs less than a library call.
char* put_text(char* to, std::string_view text) {
    const std::size_t n = text.size();
    const char* from = text.data();
    if (n >= 8) {
        if (n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n <= 32) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else {
            std::memcpy(to, from, n);
        }
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        // One, two or three characters: first, middle and last.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
    return to + n;
}

// Every run of padding in a line is at most this long. A run is stored as a
// whole block of blanks; those past its end are overwritten by what follows
// or lie past the end of the line, inside the room a line is formatted in.
constexpr std::size_t BLANK_RUN = 32;

void put_blank_run(char* to) { std::memset(to, ' ', BLANK_RUN); }

// Copies a text that lies in `readable`, an array that may be read. Nearly
// every text of a line is at most 16 characters long and starts at least
// 16 bytes before the array's end: it is copied as one 16-byte move, and
// the bytes stored after it are overwritten by what the line stores next,
// or lie past the line's end, inside the room a line is formatted in.
[[gnu::always_inline]] inline char* put_field(char* to, std::string_view text, std::string_view readable) {
    // The offset in unsigned arithmetic: a text outside the array gives a
    // huge one and takes the exact copy.
    const std::uintptr_t at =
        reinterpret_cast<std::uintptr_t>(text.data()) - reinterpret_cast<std::uintptr_t>(readable.data());
    if (text.size() <= 16 && readable.size() >= 16 && at <= readable.size() - 16) {
        std::memcpy(to, text.data(), 16);
        return to + text.size();
    }
    return put_text(to, text);
}

// Left-justifies such a text in width (at most BLANK_RUN) characters; a
// longer text stays whole. Gives the end.
char* put_padded(char* to, std::string_view text, std::size_t width, std::string_view readable) {
    put_blank_run(put_field(to, text, readable));
    return to + std::max(text.size(), width);
}

// The cycle field of every cycle text: the text and blanks up to 8
// characters, a text of at most 7 characters being padded to 7.
struct CycleField {
    std::array<char, 8> text;
    std::size_t size;
};

constexpr std::array<CycleField, CYCLE_TEXT_ENTRIES> CYCLE_FIELDS = [] {
    std::array<CycleField, CYCLE_TEXT_ENTRIES> fields{};
    for (std::size_t i = 0; i < CYCLE_TEXT.size(); ++i) {
        fields[i].text.fill(' ');
        for (std::size_t k = 0; k < CYCLE_TEXT[i].size() && k < fields[i].text.size(); ++k)
            fields[i].text[k] = CYCLE_TEXT[i][k];
        fields[i].size = CYCLE_TEXT[i].size();
    }
    return fields;
}();
static_assert([] {
    for (std::string_view text : CYCLE_TEXT)
        if (text.size() > 7) return false;
    return true;
}());
// An index out of range shows no cycles, like the empty text of row 0.
static_assert(CYCLE_TEXT[0].empty());

enum class Layout { PLAIN, TAB, CONSOLE };

// The listing file ends its lines with CR LF, the console with LF.
char* put_line_end(char* to, Layout layout) {
    if (layout == Layout::CONSOLE) {
        *to = '\n';
        return to + 1;
    }
    std::memcpy(to, "\r\n", 2);
    return to + 2;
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
    const CycleField* cycle = &CYCLE_FIELDS[0];
};

// "%05d": the 1-based line number. Numbers up to 99999, nearly all of
// them, take a fixed sequence of stores.
[[gnu::always_inline]] inline char* put_line_number(char* to, std::int32_t line_number) {
    const long long number = static_cast<long long>(line_number) + 1;
    if (number < 0 || number > 99999) return put_decimal(to, number, 5);
    // Fixed point: t holds number / 10^4 above its low 32 bits and the rest
    // as a fraction below them; each multiplication by 100 brings the next
    // two digits above the fraction. Exact for every number below 10^5.
    constexpr std::uint64_t LOW = 0xFFFFFFFF;
    std::uint64_t t = static_cast<std::uint64_t>(number) * ((std::uint64_t{1} << 32) / 10000 + 1);
    to[0] = static_cast<char>('0' + (t >> 32));
    t = (t & LOW) * 100;
    std::memcpy(to + 1, DECIMAL_PAIRS.data() + 2 * (t >> 32), 2);
    t = (t & LOW) * 100;
    std::memcpy(to + 3, DECIMAL_PAIRS.data() + 2 * (t >> 32), 2);
    return to + 5;
}

// Byte cells from..from+count-1: each byte as two digits, or "00" for DS
// and past the bytes available.
char* put_cells(char* to, const Entry& e, std::size_t from, std::size_t count) {
    const std::size_t shown = e.is_ds || from >= e.byte_count ? 0 : std::min(count, e.byte_count - from);
    for (std::size_t k = 0; k < shown; ++k) to = put_hex2(to, e.bytes[from + k]);
    for (std::size_t k = shown; k < count; ++k) {
        to[0] = '0';
        to[1] = '0';
        to += 2;
    }
    return to;
}

// The longest first line: every text of a line (label, mnemonic, operands,
// comment) lies in the line's field text, one after the other, so together
// they hold fewer than FIELD_TEXT_SIZE characters; the fixed columns, the
// paddings, the cycle text and the line number add fewer than 128. With the
// last blank run's overhang that fits the room a file keeps free.
constexpr std::size_t FIRST_LINE_LIMIT = FIELD_TEXT_SIZE + 128;
static_assert(FIRST_LINE_LIMIT + BLANK_RUN <= TextOutputFile::LINE_ROOM);

// Writes the first line of an entry at `to`, which has room for
// FIRST_LINE_LIMIT + BLANK_RUN characters; gives its end. The layout is a
// constant of each instance, so that none of its tests is left to run time.
template <Layout layout>
char* format_first_line(char* to, const LineFields& f, const Entry& e) {
    const bool tab = layout == Layout::TAB;
    char* p = put_line_number(to, e.line_number);
    *p = ':';
    p = put_hex4(p + 1, e.address);
    p[0] = ' ';
    p[1] = ' ';
    p += 2;

    // Byte field.
    if (e.has_cells) {
        const std::size_t shown = std::min<std::size_t>(e.length, BYTES_PER_LISTING_LINE);
        if (tab) {
            p = put_cells(p, e, 0, shown);
            p = put_text(p, e.length % 4 == 1 ? "\t\t" : "\t");
            std::memcpy(p, e.cycle->text.data(), e.cycle->text.size());
            p += e.cycle->size;
            *p++ = '\t';
        } else {
            // Blank cells, then two blanks and the cycle field.
            put_blank_run(p);
            put_cells(p, e, 0, shown);
            p += 2 * BYTES_PER_LISTING_LINE + 2;
            if (layout == Layout::PLAIN) {
                std::memcpy(p, e.cycle->text.data(), e.cycle->text.size());
                p += 7;
            }
        }
    } else if (tab) {
        p = put_text(p, "\t\t\t");
    } else {
        put_blank_run(p);
        p += layout == Layout::PLAIN ? 17 : 16;
    }

    // Label field and mnemonic field.
    const std::string_view readable(f.field_text.data(), f.field_text.size());
    if (f.has_label()) {
        // The label and its colon.
        const std::string_view label = f.label_text();
        char* colon = put_field(p, label, readable);
        *colon = ':';
        if (tab) {
            p = colon + 1;
            if (label.size() + 1 < 8) *p++ = '\t';
        } else {
            put_blank_run(colon + 1);
            p += std::max<std::size_t>(label.size() + 1, 13);
        }
    } else if (f.has_mnemonic()) {
        if (tab) {
            *p++ = '\t';
        } else {
            put_blank_run(p);
            p += 13;
        }
    }
    std::size_t w = 0;
    if (f.has_mnemonic()) {
        const std::string_view mnemonic = f.mnemonic();
        if (tab) {
            p = put_field(p, mnemonic, readable);
            if (mnemonic.size() < 8) *p++ = '\t';
        } else {
            p = put_padded(p, mnemonic, 8, readable);
        }
        w = 8;
    }

    // Operands, one directly after the other.
    const std::size_t fields = f.field_count();
    for (std::size_t i = 1; i < fields; ++i) {
        const std::string_view operand = f.field(i);
        p = put_field(p, operand, readable);
        w += operand.size();
    }

    // Comment, aligned to COMMENT_COLUMN after the start of the mnemonic field.
    if (f.has_comment()) {
        if (w != 0 && layout == Layout::PLAIN && w < COMMENT_COLUMN) {
            put_blank_run(p);
            p += COMMENT_COLUMN - w;
        }
        if (w != 0 && layout == Layout::TAB && w <= 31) {
            std::memset(p, '\t', 4);
            p += 4 - w / 8;
        }
        p = put_field(p, f.comment_text(), readable);
    }
    return put_line_end(p, layout);
}

// Continuation lines: the bytes after the first four of a line with cells,
// or every byte of an INCBIN block, four per line.
std::size_t continuation_total(const Entry& e) { return e.is_incbin ? e.byte_count : e.has_cells ? e.length : 0; }
std::size_t continuation_start(const Entry& e) { return e.is_incbin ? 0 : BYTES_PER_LISTING_LINE; }

// The longest continuation line: twelve blanks, four cells, the tabs and
// the DB statement of an INCBIN block with four bytes, the line end.
constexpr std::size_t CONTINUATION_LINE_LIMIT = 12 + 8 + 2 + 23 + 4 * 4 + 2;
static_assert(CONTINUATION_LINE_LIMIT + BLANK_RUN <= TextOutputFile::LINE_ROOM);

// Writes the continuation line of bytes start.. (up to four of total) at
// `to`; gives its end.
char* format_continuation_line(char* to, const Entry& e, std::size_t start, std::size_t total, Layout layout) {
    const std::size_t count = std::min(total - start, BYTES_PER_LISTING_LINE);
    put_blank_run(to);
    char* p = to + 12;
    if (layout == Layout::TAB) {
        p = put_cells(p, e, start, count);
        p = put_text(p, e.length % 4 == 1 ? "\t\t" : "\t");
    } else {
        put_cells(p, e, start, count);
        p += 2 * BYTES_PER_LISTING_LINE;
    }
    if (e.is_incbin) {
        p = put_text(p, layout == Layout::TAB ? "\tDB\t" : "               DB      ");
        for (std::size_t k = start; k < start + count; ++k) {
            *p = '$';
            p = put_cells(p + 1, e, k, 1);
            if (k + 1 < start + count) *p++ = ',';
        }
    }
    return put_line_end(p, layout);
}

// The entry in the console layout, as one text.
void format_console_entry(std::string& text, const LineFields& f, const Entry& e) {
    char line[TextOutputFile::LINE_ROOM];
    text.assign(line, format_first_line<Layout::CONSOLE>(line, f, e));
    const std::size_t total = continuation_total(e);
    for (std::size_t start = continuation_start(e); start < total; start += BYTES_PER_LISTING_LINE)
        text.append(line, format_continuation_line(line, e, start, total, Layout::CONSOLE));
}

// What follows the first line of an entry, which most entries lack: the
// continuation lines, the console's copy of an entry, and the page break
// that an EJECT asked for. Kept out of the common path.
[[gnu::noinline]] void finish_entry(AssemblerState& state, const Entry& e) {
    const Layout layout = state.tab_listing ? Layout::TAB : Layout::PLAIN;
    TextOutputFile& file = state.listing_file;
    const std::size_t total = continuation_total(e);
    for (std::size_t start = continuation_start(e); start < total; start += BYTES_PER_LISTING_LINE)
        file.commit(format_continuation_line(file.tail(), e, start, total, layout));
    if (state.echo_to_console) {
        format_console_entry(state.listing_text, state.line_fields, e);
        state.out() << state.listing_text;
    }
    if (state.eject_pending) {
        state.listing_file.write("\f");
        write_page_header(state);
        state.eject_pending = false;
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
    e.length = o.length;
    // Only a line with bytes shows cells or continuation lines, and only
    // there does it matter which of three statements it is.
    if (o.length > 0) {
        e.is_ds = o.pseudo_op == PSEUDO_DS;
        e.is_incbin = o.pseudo_op == PSEUDO_INCBIN;
        e.has_cells = o.pseudo_op != PSEUDO_ORG && !e.is_incbin;
        if (e.is_incbin) {
            e.bytes = o.included_data.data();
            e.byte_count = std::min<std::size_t>(o.included_data.size(), o.length);
        } else {
            e.bytes = o.bytes.data();
            e.byte_count = o.bytes.size();
            e.cycle = &CYCLE_FIELDS[o.cycle_index < CYCLE_FIELDS.size() ? o.cycle_index : 0];
        }
    }

    // Each line is formatted straight into the listing's pending text, so
    // that a large INCBIN block is written out as it goes and never held.
    TextOutputFile& file = state.listing_file;
    file.commit(state.tab_listing ? format_first_line<Layout::TAB>(file.tail(), f, e)
                                  : format_first_line<Layout::PLAIN>(file.tail(), f, e));
    if (continuation_start(e) < continuation_total(e) || state.echo_to_console || state.eject_pending)
        finish_entry(state, e);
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
    char numbers[2][32];
    std::string text = "LINE:";
    text.append(numbers[0], put_decimal(numbers[0], static_cast<long long>(line_number) + 1, 0));
    text += " ERROR CODE:";
    text.append(numbers[1], put_decimal(numbers[1], code, 3));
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
        // Entry by entry, straight into the pending text, so that the map
        // never has to be held as a whole.
        static_assert(1 + SymbolTable::MAX_NAME_CHARS + 4 + 4 + 9 + BLANK_RUN <= TextOutputFile::LINE_ROOM);
        const std::size_t count = symbols.size();
        for (std::size_t i = 0; i < count; ++i) {
            const SymbolEntry e = symbols.entry(i);
            char* p = file.tail();
            // A blank, the name padded to 16, the value; an entry on the
            // left leaves blanks to the right one.
            put_blank_run(p);
            put_text(p + 1, e.name);
            p += 1 + std::max<std::size_t>(e.name.size(), 16);
            std::memcpy(p, ":   ", 4);
            p = put_hex4(p + 4, e.value);
            if (i % 2 == 0) {
                std::memcpy(p, "h        ", 9);
                p += 9;
            } else {
                std::memcpy(p, "h\r\n", 3);
                p += 3;
            }
            file.commit(p);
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
