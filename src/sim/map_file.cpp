/*
 * Turns the text of an assembly listing back into symbol entries. The text is split into views of
 * its lines, and one index then walks forward from the completion line through title, column
 * header, dashes, entries and the START ADDRESS line. Each stage either moves that index on or
 * returns false with a message. Running out of lines before the last stage counts as a listing cut
 * short, which is reported apart from a malformed line. Reading from a file only loads the text
 * and passes it to the same parser.
 */
#include "sim/map_file.h"

#include "base/files.h"
#include "symbols/symbols.h"

namespace kestrive::sim {

namespace {

constexpr std::string_view COMPLETE_LINE = "ASSEMBLY COMPLETE, NO ERRORS FOUND";
constexpr std::string_view MAP_TITLE = " - MAP LIST OF [";
constexpr std::string_view START_LINE = " START ADDRESS";

// The text's lines without their line ends (LF, CR LF); a last line without
// LF counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into text, so they are good only while its buffer lives. Empty text gives no
    // lines, and a final LF adds no empty line after it.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line of entries: "NAME", blanks, ":", blanks, four hex digits and
// "h", once or more, between blanks.
bool parse_entries(std::string_view line, std::vector<MapEntry>& map) {
    std::size_t at = 0;
    const auto skip_blanks = [&] {
        while (at < line.size() && line[at] == ' ') ++at;
    };
    skip_blanks();
    // A line of spaces alone holds no entry and is refused, so success means at least one entry
    // was added.
    if (at == line.size()) return false;
    while (at < line.size()) {
        const std::size_t name_start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != ':') ++at;
        const std::string_view name = line.substr(name_start, at - name_start);
        if (!is_valid_name(name)) return false;
        skip_blanks();
        if (at == line.size() || line[at] != ':') return false;
        ++at;
        skip_blanks();
        unsigned value = 0;
        // Exactly four digits are taken, so the value fits 16 bits: "01A2" goes 0, 1, 26, 418. A
        // fifth digit fails the test for "h" below.
        for (int i = 0; i < 4; ++i, ++at) {
            const int digit = at < line.size() ? hex_digit(line[at]) : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        if (at == line.size() || line[at] != 'h') return false;
        ++at;
        // A space or the line's end must follow the "h", so two entries cannot run together.
        if (at < line.size() && line[at] != ' ') return false;
        // Entries go in as they are read: after a false return, map still holds those that came
        // before the bad one.
        map.push_back({static_cast<std::uint16_t>(value), std::string(name)});
        skip_blanks();
    }
    return true;
}

}  // namespace

bool parse_listing_map(std::string_view text, const std::string& path, std::vector<MapEntry>& map,
                       std::string& error) {
    const std::vector<std::string_view> lines = lines_of(text);
    const auto at_line = [&path](std::size_t index) { return path + ":" + std::to_string(index + 1) + ": "; };
    // The last line that says the assembly was complete; the listed source
    // lines all begin with their number, so none of them is that line.
    std::size_t i = lines.size();
    while (i > 0 && lines[i - 1] != COMPLETE_LINE) --i;
    if (i == 0) {
        // Without a completion line, the first error line found is quoted, which tells a failed
        // assembly from a file that is no listing at all.
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (lines[j].starts_with("LINE:") && lines[j].find("ERROR CODE:") != std::string_view::npos) {
                error = at_line(j) + "the listing is of a failed assembly (" + std::string(lines[j]) +
                        "), which has no map";
                return false;
            }
        }
        error = path + ": no map: not a listing of a complete assembly by kestrive";
        return false;
    }
    const auto cut_short = [&] {
        error = path + ": the listing is cut short: it ends before its START ADDRESS line";
        return false;
    };
    while (i < lines.size() && is_blank_line(lines[i])) ++i;
    if (i == lines.size()) return cut_short();
    if (lines[i].starts_with(START_LINE)) return true;  // no symbols
    // back() needs a line that is not empty; the blank lines were skipped above, so this one has a
    // character.
    if (lines[i].find(MAP_TITLE) == std::string_view::npos || lines[i].back() != ']') {
        error = at_line(i) + "expected the map's title line \"... - MAP LIST OF [SOURCE]\"";
        return false;
    }
    ++i;
    if (i == lines.size()) return cut_short();
    if (!lines[i].starts_with(" LABEL")) {
        error = at_line(i) + "expected the map's column header";
        return false;
    }
    ++i;
    if (i == lines.size()) return cut_short();
    // The empty test is needed because find_first_not_of gives npos for an empty line too, which
    // would pass as dashes.
    if (lines[i].empty() || lines[i].find_first_not_of('-') != std::string_view::npos) {
        error = at_line(i) + "expected the map's rule of dashes";
        return false;
    }
    for (++i; i < lines.size() && !is_blank_line(lines[i]); ++i) {
        if (!parse_entries(lines[i], map)) {
            error = at_line(i) + "not a line of map entries (NAME : XXXXh)";
            return false;
        }
    }
    while (i < lines.size() && is_blank_line(lines[i])) ++i;
    // Entries alone are not enough: a listing that ends after them is refused, since its map may
    // lack lines.
    if (i == lines.size()) return cut_short();
    if (!lines[i].starts_with(START_LINE)) {
        error = at_line(i) + "expected the START ADDRESS line after the map";
        return false;
    }
    return true;
}

bool read_listing_map(const std::string& path, std::vector<MapEntry>& map, std::string& error) {
    std::string text;
    if (const std::optional<FileFailure> failure = read_whole_file(path, text)) {
        error = describe_failure(*failure, path, "listing");
        return false;
    }
    return parse_listing_map(text, path, map, error);
}

}  // namespace kestrive::sim
