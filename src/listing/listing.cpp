#include "listing/listing.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "base/hex_text.h"
#include "isa/isa.h"
#include "statements/line_output.h"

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

// Appends a decimal number with zeros in front of it (and of its sign) up
// to `width` characters ("%05d", "%03d" for the numbers a listing shows).
template <class Out>
void put_decimal(Out& out, long long value, std::size_t width) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < width) out.append(width - length, '0');
    out.append(digits, length);
}

// Appends `count` blanks.
template <class Out>
void put_blanks(Out& out, std::size_t count) {
    out.append(count, ' ');
}

// Appends text left-justified in width characters; a longer text stays
// whole.
template <class Out>
void put_padded(Out& out, std::string_view text, std::size_t width) {
    out.append(text);
    if (text.size() < width) put_blanks(out, width - text.size());
}

// The plain layout pads every cycle text to 7 characters.
static_assert([] {
    for (std::string_view text : CYCLE_TEXT)
        if (text.size() > 7) return false;
    return true;
}());

enum class Layout { PLAIN, TAB, CONSOLE };

// The listing file ends its lines with CR LF, the console with LF.
template <class Out>
void put_line_end(Out& out, Layout layout) {
    out.append(layout == Layout::CONSOLE ? std::string_view("\n") : std::string_view("\r\n"));
}

// The parts of one listing entry that every layout needs.
struct Entry {
    LineNumber line_number = 0;
    std::uint16_t address = 0;
    bool has_cells = false;  // a line that shows its byte cells
    bool is_ds = false;
    bool is_incbin = false;
    std::uint16_t length = 0;
    const std::uint8_t* bytes = nullptr;  // the bytes that the cells show
    std::size_t byte_count = 0;           // bytes available behind `bytes`
    std::string_view cycles;
};

// Byte cells from..from+count-1: each byte as two digits, or "00" for DS
// and past the bytes available.
template <class Out>
void put_cells(Out& out, const Entry& e, std::size_t from, std::size_t count) {
    const std::size_t shown = e.is_ds || from >= e.byte_count ? 0 : std::min(count, e.byte_count - from);
    for (std::size_t k = 0; k < shown; ++k) append_hex2(out, e.bytes[from + k]);
    for (std::size_t k = shown; k < count; ++k) out.append("00", 2);
}

// Appends the first line of an entry.
template <class Out>
void format_first_line(Out& out, const LineFields& f, const Entry& e, Layout layout) {
    const bool tab = layout == Layout::TAB;
    put_decimal(out, e.line_number, 5);
    out.push_back(':');
    append_hex4(out, e.address);
    out.append("  ", 2);

    // Byte field.
    if (e.has_cells) {
        const std::size_t shown = std::min<std::size_t>(e.length, BYTES_PER_LISTING_LINE);
        if (tab) {
            put_cells(out, e, 0, shown);
            out.append(e.length % 4 == 1 ? std::string_view("\t\t") : std::string_view("\t"));
            out.append(e.cycles);
            out.push_back('\t');
        } else {
            // The cells padded to four, then two blanks and, in the plain
            // layout, the cycle field.
            put_cells(out, e, 0, shown);
            put_blanks(out, 2 * (BYTES_PER_LISTING_LINE - shown) + 2);
            if (layout == Layout::PLAIN) put_padded(out, e.cycles, 7);
        }
    } else if (tab) {
        out.append("\t\t\t", 3);
    } else {
        put_blanks(out, layout == Layout::PLAIN ? 17 : 16);
    }

    // Label field and mnemonic field.
    if (f.has_label()) {
        // The label and its colon.
        const std::string_view label = f.label_text();
        out.append(label);
        out.push_back(':');
        if (tab) {
            if (label.size() + 1 < 8) out.push_back('\t');
        } else if (label.size() + 1 < 13) {
            put_blanks(out, 13 - (label.size() + 1));
        }
    } else if (f.has_mnemonic()) {
        if (tab) out.push_back('\t');
        else put_blanks(out, 13);
    }
    std::size_t w = 0;
    if (f.has_mnemonic()) {
        const std::string_view mnemonic = f.mnemonic();
        if (tab) {
            out.append(mnemonic);
            if (mnemonic.size() < 8) out.push_back('\t');
        } else {
            put_padded(out, mnemonic, 8);
        }
        w = 8;
    }

    // Operands, one directly after the other.
    const std::size_t fields = f.field_count();
    for (std::size_t i = 1; i < fields; ++i) {
        const std::string_view operand = f.field(i);
        out.append(operand);
        w += operand.size();
    }

    // Comment, aligned to COMMENT_COLUMN after the start of the mnemonic field.
    if (f.has_comment()) {
        if (w != 0 && layout == Layout::PLAIN && w < COMMENT_COLUMN) put_blanks(out, COMMENT_COLUMN - w);
        if (w != 0 && layout == Layout::TAB && w <= 31) out.append(4 - w / 8, '\t');
        out.append(f.comment_text());
    }
    put_line_end(out, layout);
}

// Continuation lines: the bytes after the first four of a line with cells,
// or every byte of an INCBIN block, four per line.
std::size_t continuation_total(const Entry& e) { return e.is_incbin ? e.byte_count : e.has_cells ? e.length : 0; }
std::size_t continuation_start(const Entry& e) { return e.is_incbin ? 0 : BYTES_PER_LISTING_LINE; }

// Appends the continuation line of bytes start.. (up to four of total).
template <class Out>
void format_continuation_line(Out& out, const Entry& e, std::size_t start, std::size_t total, Layout layout) {
    const std::size_t count = std::min(total - start, BYTES_PER_LISTING_LINE);
    put_blanks(out, 12);
    put_cells(out, e, start, count);
    if (layout == Layout::TAB) {
        out.append(e.length % 4 == 1 ? std::string_view("\t\t") : std::string_view("\t"));
    } else {
        put_blanks(out, 2 * (BYTES_PER_LISTING_LINE - count));
    }
    if (e.is_incbin) {
        out.append(layout == Layout::TAB ? std::string_view("\tDB\t") : std::string_view("               DB      "));
        for (std::size_t k = start; k < start + count; ++k) {
            out.push_back('$');
            put_cells(out, e, k, 1);
            if (k + 1 < start + count) out.push_back(',');
        }
    }
    put_line_end(out, layout);
}

// The whole entry: its first line and its continuation lines.
template <class Out>
void format_entry(Out& out, const LineFields& f, const Entry& e, Layout layout) {
    format_first_line(out, f, e, layout);
    const std::size_t total = continuation_total(e);
    for (std::size_t start = continuation_start(e); start < total; start += BYTES_PER_LISTING_LINE)
        format_continuation_line(out, e, start, total, layout);
}

}  // namespace

void write_page_header(Listing& listing) {
    std::string header(BANNER_TEXT);
    header += " - ASSEMBLY LIST OF [";
    header += listing.source_path;
    header += "]\n";
    listing.file.write(header);
}

void write_listing_line(Listing& listing, PassState& pass, const LineFields& f, const LineOutput& o,
                        LineNumber line) {
    if (!pass.listing_enabled) return;

    Entry e;
    e.line_number = line;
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
            e.cycles = cycle_text(o.cycle_index);
        }
    }

    // Each line goes straight into the listing's pending text, so that a
    // large INCBIN block is written out as it goes and never held.
    format_entry(listing.file, f, e, listing.tab ? Layout::TAB : Layout::PLAIN);
    if (listing.echo_to_console) {
        std::string& text = listing.text;
        text.clear();
        format_entry(text, f, e, Layout::CONSOLE);
        *listing.console << text;
    }
    if (pass.eject_pending) {
        listing.file.write("\f");
        write_page_header(listing);
        pass.eject_pending = false;
    }
}

std::string_view error_message(Status code) {
    for (std::size_t row = 0; row < ERROR_TABLE_SEARCHED; ++row) {
        if (ERROR_TABLE[row].code == static_cast<std::int16_t>(code)) return ERROR_TABLE[row].message;
    }
    return ERROR_TABLE[ERROR_TABLE_ROWS - 1].message;
}

void report_error(Listing& listing, PassState& pass, const LineFields& fields, const LineOutput& output,
                  LineNumber line, Status code) {
    listing.echo_to_console = true;
    pass.listing_enabled = true;
    write_listing_line(listing, pass, fields, output, line);
    std::string text = "LINE:";
    put_decimal(text, line, 0);
    text += " ERROR CODE:";
    put_decimal(text, code, 3);
    text += ' ';
    text += error_message(code);
    text += '\n';
    *listing.console << text;
    listing.file.write(text);
}

void write_listing_trailer(Listing& listing, const SymbolTable& symbols, const PassState& pass) {
    TextOutputFile& file = listing.file;
    file.write("\nASSEMBLY COMPLETE, NO ERRORS FOUND\n");
    if (!symbols.empty()) {
        std::string& out = listing.text;
        out.clear();
        out += "\n";
        out += BANNER_TEXT;
        out += " - MAP LIST OF [";
        file.write(out);
        file.write(listing.source_path);
        file.write("]\n LABEL           : ADDRESS(hex)    LABEL           : ADDRESS(hex)\n"
                   "------------------------------------------------------------------\n");
        // Entry by entry, straight into the pending text, so that the map
        // never has to be held as a whole: a blank, the name padded to 16,
        // the value; an entry on the left leaves blanks to the right one.
        const std::size_t count = symbols.size();
        for (std::size_t i = 0; i < count; ++i) {
            const SymbolEntry e = symbols.entry(i);
            file.push_back(' ');
            put_padded(file, e.name, 16);
            file.append(":   ", 4);
            append_hex4(file, e.value);
            file.append(i % 2 == 0 ? std::string_view("h        ") : std::string_view("h\r\n"));
        }
        if (count % 2 != 0) file.write_lines("\r\n");
    }
    std::string out = "\n START ADDRESS   = ";
    append_hex4(out, pass.load_address);
    out += "h\n END ADDRESS     = ";
    append_hex4(out, static_cast<std::uint16_t>(pass.location_counter - 1));
    out += "h\n EXECUTE ADDRESS = ";
    append_hex4(out, pass.exec_address);
    out += "h\n";
    file.write(out);
}

}  // namespace kestrive
