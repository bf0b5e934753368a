// libFuzzer harness for one whole assembly run.
//
// Each input is cut into a command line and up to three files:
//
//   byte 0  bit 0 /tab, bit 1 /p, bit 2 /hex, bit 3 /b (each present or not),
//           bit 4 upper-case spelling of the switches,
//           bit 5 the binary file is pic.bmp (else bin.bin),
//           bits 6-7 number of NAME=VALUE definitions (0 to 3)
//   byte 1  bits 0-2 the source path (see SOURCE_NAMES),
//           bits 3-4 an obstacle: 1 a directory where the listing goes,
//                    2 a directory where the object file goes,
//                    3 a limit of FILE_SIZE_LIMIT bytes on every file the
//                      run writes, so that writing the object file fails,
//           bits 5-6 rotation of the switch order, bit 7 switches after the
//           definitions instead of before them
//   then per definition a name selector and a value selector: below 0x80 it
//           picks an entry of a small table, otherwise its low 5 bits give
//           the length of a raw slice that follows it. The name selector
//           0x7F makes the argument the value alone, without "=".
//   the rest: the main source, the INCLUDE file inc.asm and the INCBIN file,
//           separated by MARKER. A part that is not there is not written,
//           so INCLUDE (inc.asm) can also meet a missing file.
//
// The run happens in a private directory (one per process, emptied before
// every run) that also holds an empty directory "sub". After the run the
// harness checks what must hold for every input and aborts when it does not:
// the exit status, the console's shape, that the inputs are untouched, that
// no other file appears, that a failed run leaves no object file, that an
// error report reaches the listing, and that a complete run leaves a listing
// with its trailer and an object file whose size and checksums agree with the
// trailer's addresses and whose bytes are the ones the listing shows.
//
// Set KESTRIVE_FUZZ_REPEAT=1 to run every input twice and require identical
// results (catches reads of stale or uninitialised state).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "run/command_line.h"
#include "work_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view MARKER = "@@KSPLIT@@";
constexpr std::string_view BANNER = "KESTRIVE Rev 0.05\n";
constexpr std::string_view COMPLETE = "ASSEMBLY COMPLETE, NO ERRORS FOUND\n";

// Source paths: plain, a directory, a base name over 8 characters, no
// extension, one that collides with the default object name, one that
// collides with its listing, one through a directory, and one whose "." lies
// before a backslash. The main source is not written for "sub".
const char* const SOURCE_NAMES[8] = {
    "main.asm", "sub", "longname9.asm", "main",
    "main.dmp", "main.lst", "sub/../main.asm", "a.b\\main",
};

const char* const DEF_NAMES[16] = {
    "N", "BASE", "X", "A", "a", "LOOP", "TOP", "1X",
    "", "SIZE", "@_X9", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "FLAG", "START", "V",
};
const char* const DEF_VALUES[16] = {
    "5", "0x10", "0X", "$4000", "BASE", "N", "70000", "-1",
    "", "'A'", "&B101", "65535", "X", "FLAG", "1=2", "0x8000",
};

constexpr rlim_t FILE_SIZE_LIMIT = 512;

const char* const SWITCHES[4][2] = {{"/tab", "/TAB"}, {"/p", "/P"}, {"/hex", "/HEX"}, {"/b", "/B"}};
const char* const OBJECT_EXTENSIONS[4] = {".dmp", ".pbf", ".hex", ".bin"};

fs::path g_work_dir;
fs::path g_home_dir;
bool g_repeat = false;

[[noreturn]] void fail(const std::string& what, const std::string& console) {
    std::fprintf(stderr, "\n*** PROPERTY FAILED: %s\n*** console was:\n%s\n*** end of console\n", what.c_str(),
                 console.c_str());
    std::fflush(stderr);
    std::abort();
}

void remove_work_dir() {
    std::error_code ec;
    if (!g_home_dir.empty()) fs::current_path(g_home_dir, ec);
    if (!g_work_dir.empty()) fs::remove_all(g_work_dir, ec);
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::string slice(std::size_t length) {
        std::size_t n = std::min(length, size - pos);
        std::string text(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        // An argument of a real command line ends at its first zero byte.
        std::size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        return text;
    }
    std::string selected(const char* const (&table)[16]) {
        std::uint8_t selector = byte();
        if (selector & 0x80) return slice(selector & 0x1F);
        return table[selector % 16];
    }
};

// The position after the last "/" or "\" of a path (0 when it has none).
std::size_t name_start(const std::string& path) {
    std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

// The path with the text from the last "." of its file name replaced by the
// extension, or with the extension appended when the file name has no ".".
std::string with_extension(const std::string& path, const char* extension) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name_start(path)) return path + extension;
    return path.substr(0, dot) + extension;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

std::optional<std::string> read_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz harness: cannot write %s\n", path.c_str());
        std::abort();
    }
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case digits are not allowed in any of our formats
}

// Upper-case hexadecimal number of exactly digits characters, or -1.
long hex_number(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) return -1;
    long value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        int d = hex_digit(text[at + i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// A plain unsigned decimal number making up the whole text, or -1.
long decimal_number(std::string_view text) {
    if (text.empty() || text.size() > 6) return -1;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Splits a text object into its lines: it must end with CR LF and the byte
// 0x1A, and hold no other CR or LF.
std::vector<std::string_view> text_object_lines(std::string_view text, std::string& problem) {
    std::vector<std::string_view> lines;
    if (!ends_with(text, "\r\n\x1a")) {
        problem = "text object does not end with CR LF and 0x1A";
        return lines;
    }
    std::string_view body = text.substr(0, text.size() - 1);
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find("\r\n", start);
        std::string_view line = body.substr(start, end - start);
        if (line.find_first_of("\r\n\x1a") != std::string_view::npos) {
            problem = "stray CR, LF or 0x1A in a text object line";
            return lines;
        }
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Decodes the object file into the bytes it holds (appended to image);
// problem is set when the file breaks its format.
void decode_object(std::string_view object, int format, unsigned start, unsigned end, unsigned exec,
                   const std::string& program_stem, std::string& image, std::string& problem) {
    if (format == 3) {
        image.assign(object);
        return;
    }
    std::vector<std::string_view> lines = text_object_lines(object, problem);
    if (!problem.empty()) return;
    if (format == 0) {  // "AAAA : HH HH ... : SS", 8 bytes a line
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            if (line.size() < 14 || (line.size() - 11) % 3 != 0) return (void)(problem = "DMP line length");
            std::size_t count = (line.size() - 11) / 3;
            if (count > 8 || (count != 8 && i + 1 != lines.size())) return (void)(problem = "DMP bytes per line");
            if (hex_number(line, 0, 4) != static_cast<long>((start + 8 * i) & 0xFFFF) || line.substr(4, 3) != " : ")
                return (void)(problem = "DMP address field");
            unsigned sum = 0;
            for (std::size_t k = 0; k < count; ++k) {
                long b = hex_number(line, 7 + 3 * k, 2);
                if (b < 0 || line[9 + 3 * k] != ' ') return (void)(problem = "DMP data field");
                sum += static_cast<unsigned>(b);
                image.push_back(static_cast<char>(b));
            }
            std::size_t tail = 7 + 3 * count;
            if (line.substr(tail, 2) != ": " || hex_number(line, tail + 2, 2) != static_cast<long>(sum & 0xFF))
                return (void)(problem = "DMP line sum");
        }
        return;
    }
    if (format == 1) {  // header "NAME,start,end,exec", then 120 bytes a line and ",sum"
        if (lines.empty()) return (void)(problem = "PBF without header");
        std::string_view header = lines[0];
        std::string with_bin = program_stem + ".BIN," + std::to_string(start) + "," + std::to_string(end) + "," +
                               std::to_string(exec);
        std::string with_exe = program_stem + ".EXE," + std::to_string(start) + "," + std::to_string(end) + "," +
                               std::to_string(exec);
        if (header != with_bin && header != with_exe) return (void)(problem = "PBF header");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            std::size_t comma = line.find(',');
            if (comma == std::string_view::npos || comma % 2 != 0 || comma == 0) return (void)(problem = "PBF data line");
            std::size_t count = comma / 2;
            if (count > 120 || (count != 120 && i + 1 != lines.size())) return (void)(problem = "PBF bytes per line");
            unsigned sum = 0;
            for (std::size_t k = 0; k < count; ++k) {
                long b = hex_number(line, 2 * k, 2);
                if (b < 0) return (void)(problem = "PBF data field");
                sum += static_cast<unsigned>(b);
                image.push_back(static_cast<char>(b));
            }
            if (decimal_number(line.substr(comma + 1)) != static_cast<long>(sum)) return (void)(problem = "PBF line sum");
        }
        return;
    }
    // Intel HEX: data records of 16 bytes, then the end record.
    if (lines.empty() || lines.back() != ":00000001FF") return (void)(problem = "HEX end record");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
        long count = hex_number(line, 1, 2);
        if (line.empty() || line[0] != ':' || count < 1 || count > 16 ||
            line.size() != static_cast<std::size_t>(11 + 2 * count))
            return (void)(problem = "HEX record layout");
        if (count != 16 && i + 2 != lines.size()) return (void)(problem = "HEX bytes per record");
        long address = hex_number(line, 3, 4);
        if (address != static_cast<long>((start + 16 * i) & 0xFFFF) || line.substr(7, 2) != "00")
            return (void)(problem = "HEX address or type");
        unsigned sum = static_cast<unsigned>(count) + static_cast<unsigned>(address >> 8) +
                       static_cast<unsigned>(address & 0xFF);
        for (long k = 0; k < count; ++k) {
            long b = hex_number(line, 9 + 2 * static_cast<std::size_t>(k), 2);
            if (b < 0) return (void)(problem = "HEX data field");
            sum += static_cast<unsigned>(b);
            image.push_back(static_cast<char>(b));
        }
        long checksum = hex_number(line, 9 + 2 * static_cast<std::size_t>(count), 2);
        if (checksum != static_cast<long>((256 - (sum & 0xFF)) & 0xFF)) return (void)(problem = "HEX checksum");
    }
}

// Every byte cell the listing shows (entry lines "NNNNN:AAAA  " and their
// continuation lines of 12 blanks) must equal the object's byte at that
// address. Returns a description of the first mismatch, or the empty text.
std::string check_listing_cells(std::string_view listing, const std::string& image, unsigned load) {
    std::size_t body_end = listing.find("\r\n\r\nASSEMBLY COMPLETE, NO ERRORS FOUND\r\n");
    std::string_view body = listing.substr(0, body_end);
    std::size_t pos = body.find("\r\n");  // skip the page header
    long address = -1;                      // address of the next continuation cell
    while (pos != std::string_view::npos && pos + 2 < body.size()) {
        pos += 2;
        std::size_t end = body.find("\r\n", pos);
        std::string_view line = body.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end;
        // "%05d:%04X  ": at least five digits, more for a line number above 99999.
        std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
        long line_address = -1;
        bool entry = digits >= 5 && digits < line.size() && line[digits] == ':' &&
                     (line_address = hex_number(line, digits + 1, 4)) >= 0 && line.substr(digits + 5, 2) == "  ";
        bool continuation = line.size() >= 14 && line.substr(0, 12) == "            " && hex_number(line, 12, 2) >= 0;
        std::size_t cells_at = 12;
        if (entry) {
            address = line_address;
            cells_at = digits + 7;
        } else if (!continuation) {
            address = -1;  // a page header after EJECT
            continue;
        }
        if (address < 0) return "continuation line without its entry";
        for (std::size_t k = 0; k < 4; ++k) {
            long cell = hex_number(line, cells_at + 2 * k, 2);
            if (cell < 0) break;
            std::size_t offset = static_cast<std::size_t>((static_cast<unsigned long>(address) - load) & 0xFFFF);
            if (offset >= image.size())
                return "listing shows a byte at " + std::to_string(address) + " outside the object";
            if (static_cast<unsigned char>(image[offset]) != cell)
                return "listing byte at address " + std::to_string(address) + " differs from the object";
            address = (address + 1) & 0xFFFF;
        }
    }
    return {};
}

// Reads "<label>XXXXh\r\n" at the given place of the listing; -1 on mismatch.
long trailer_address(std::string_view listing, std::size_t at, std::string_view label) {
    if (listing.substr(at, label.size()) != label) return -1;
    long value = hex_number(listing, at + label.size(), 4);
    if (listing.substr(at + label.size() + 4, 3) != "h\r\n") return -1;
    return value;
}

struct RunOutcome {
    int status = 0;
    std::string console;
    std::string errors;
    std::optional<std::string> listing;
    std::optional<std::string> object;
};

// The kinds of line on standard error.
enum class ErrorLine { ERROR, NOTE, WARNING, OTHER };

// "FILE:LINE: KIND" with LINE all digits, or "kestrive: KIND" for the
// kinds without a line; `code` receives the "NNN: MESSAGE" part of an error
// on a source line and `line` its number.
ErrorLine classify_error_line(const std::string& text, std::string& code, long& line) {
    code.clear();
    line = -1;
    if (starts_with(text, "kestrive: error: ")) return ErrorLine::ERROR;
    if (starts_with(text, "kestrive: warning: ")) return ErrorLine::WARNING;
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        std::size_t digits_end = colon + 1;
        while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9') ++digits_end;
        if (digits_end == colon + 1 || text.compare(digits_end, 2, ": ") != 0) continue;
        const std::string kind = text.substr(digits_end + 2);
        if (starts_with(kind, "warning: ")) return ErrorLine::WARNING;
        if (starts_with(kind, "note: ")) return ErrorLine::NOTE;
        if (starts_with(kind, "error ") && kind.size() > 10 && kind.compare(9, 2, ": ") == 0) {
            code = kind.substr(6);
            line = std::stol(text.substr(colon + 1, digits_end - colon - 1));
            return ErrorLine::ERROR;
        }
    }
    return ErrorLine::OTHER;
}

// Standard error after the run: warnings only after a complete assembly;
// after a failure exactly one error line, the last line or followed by its
// note only. An error on a source line names the code, the message and the
// line number of the console's report.
void check_errors(const RunOutcome& out, const std::string& last_console_line) {
    const std::string& err = out.errors;
    if (!err.empty() && err.back() != '\n') fail("standard error does not end with a line end", err);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < err.size();) {
        std::size_t end = err.find('\n', start);
        lines.push_back(err.substr(start, end - start));
        start = end + 1;
    }
    std::size_t errors = 0;
    std::size_t error_at = 0;
    std::string code;
    long line = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string this_code;
        long this_line = -1;
        switch (classify_error_line(lines[i], this_code, this_line)) {
        case ErrorLine::ERROR:
            ++errors;
            error_at = i;
            code = this_code;
            line = this_line;
            break;
        case ErrorLine::NOTE:
            if (i == 0 || classify_error_line(lines[i - 1], this_code, this_line) != ErrorLine::ERROR)
                fail("a note that does not follow an error line", err);
            break;
        case ErrorLine::WARNING: break;
        case ErrorLine::OTHER: fail("standard error holds a line of no known form", err);
        }
    }
    if (out.status == 0) {
        if (errors != 0) fail("an error line after a complete assembly", err);
        return;
    }
    if (errors != 1) fail("a failed run without exactly one error line", err);
    if (error_at + 1 < lines.size() && (error_at + 2 != lines.size() || lines.back().find(": note: ") == std::string::npos))
        fail("the error line is not the last line of standard error", err);
    if (starts_with(last_console_line, "LINE:")) {
        const std::size_t code_at = last_console_line.find(" ERROR CODE:");
        const std::string console_code = last_console_line.substr(code_at + 12);
        const long console_line = std::stol(last_console_line.substr(5, code_at - 5));
        const std::string message = console_code.substr(0, 3) + ": " + console_code.substr(4);
        if (line != console_line || !starts_with(code, message))
            fail("the error line differs from the console's report", err);
    } else if (!code.empty()) {
        fail("an error on a source line without a LINE: report", err);
    }
}

void empty_work_dir() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_work_dir)) {
        fs::remove_all(entry.path(), ec);
        if (ec) {
            std::fprintf(stderr, "fuzz harness: cannot remove %s\n", entry.path().c_str());
            std::abort();
        }
    }
}

// One complete run of an input; the properties are checked inside.
RunOutcome run_once(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t flags = in.byte();
    const std::uint8_t layout = in.byte();
    const bool upper_switches = flags & 0x10;
    const bool bitmap = flags & 0x20;
    const int definition_count = flags >> 6;
    const std::string source = SOURCE_NAMES[layout & 7];
    const int obstacle = (layout >> 3) & 3;
    const bool size_limited = obstacle == 3;
    const int rotation = (layout >> 5) & 3;
    const bool switches_last = layout & 0x80;

    std::vector<std::string> switches;
    int format = 0;
    bool tab = false;
    for (int k = 0; k < 4; ++k) {
        int which = (k + rotation) % 4;
        if (!(flags & (1 << which))) continue;
        switches.push_back(SWITCHES[which][upper_switches ? 1 : 0]);
        if (which == 0) tab = true;
        else format = which;
    }
    (void)tab;
    std::vector<std::string> definitions;
    for (int k = 0; k < definition_count; ++k) {
        const bool bare = in.pos < size && data[in.pos] == 0x7F;
        if (bare) ++in.pos;
        std::string name = bare ? std::string() : in.selected(DEF_NAMES);
        std::string value = in.selected(DEF_VALUES);
        definitions.push_back(bare ? value : name + "=" + value);
    }

    std::string_view rest(reinterpret_cast<const char*>(data) + std::min(in.pos, size), size - std::min(in.pos, size));
    std::vector<std::string_view> parts;
    while (parts.size() < 2) {
        std::size_t at = rest.find(MARKER);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + MARKER.size());
    }
    parts.push_back(rest);

    const fs::path dir = g_work_dir;
    const std::string binary_name = bitmap ? "pic.bmp" : "bin.bin";
    const std::string listing_name = with_extension(source, ".lst");
    const std::string object_name = with_extension(source, OBJECT_EXTENSIONS[format]);
    const fs::path source_path = (dir / source).lexically_normal();
    const fs::path listing_path = (dir / listing_name).lexically_normal();
    const fs::path object_path = (dir / object_name).lexically_normal();
    const bool names_collide = listing_path == source_path || object_path == source_path;

    // Lay out the inputs.
    empty_work_dir();
    fs::create_directory(dir / "sub");
    std::vector<std::pair<fs::path, std::string>> inputs;
    if (source != "sub") inputs.emplace_back(source_path, std::string(parts[0]));
    if (parts.size() > 1) inputs.emplace_back(dir / "inc.asm", std::string(parts[1]));
    if (parts.size() > 2) inputs.emplace_back(dir / binary_name, std::string(parts[2]));
    for (const auto& [path, bytes] : inputs) write_file(path, bytes);
    std::optional<fs::path> obstacle_dir;
    if (obstacle == 1 && listing_path != source_path) obstacle_dir = listing_path;
    if (obstacle == 2 && object_path != source_path) obstacle_dir = object_path;
    if (obstacle_dir) fs::create_directory(*obstacle_dir);

    std::vector<std::string> args = {"kestrive", source};
    if (!switches_last) args.insert(args.end(), switches.begin(), switches.end());
    args.insert(args.end(), definitions.begin(), definitions.end());
    if (switches_last) args.insert(args.end(), switches.begin(), switches.end());
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    RunOutcome out;
    std::ostringstream console;
    std::ostringstream errors;
    rlimit saved_limit{};
    if (size_limited) {
        // Past the limit a write fails with EFBIG instead of raising SIGXFSZ
        // (libFuzzer installs its own handler for it after start-up).
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        rlimit limit = saved_limit;
        limit.rlim_cur = FILE_SIZE_LIMIT;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(dir.c_str()) != 0) std::abort();
    out.status = kestrive::kestrive_main(static_cast<int>(args.size()), argv.data(), console, errors);
    if (chdir(g_home_dir.c_str()) != 0) std::abort();
    if (size_limited) setrlimit(RLIMIT_FSIZE, &saved_limit);
    out.console = console.str();
    out.errors = errors.str();
    const std::string& con = out.console;

    // The status and the console's shape.
    if (out.status != 0 && out.status != 1) fail("exit status " + std::to_string(out.status), con);
    if (!starts_with(con, BANNER)) fail("console does not begin with the banner", con);
    if (!con.empty() && con.back() != '\n') fail("console does not end with a line end", con);

    // The inputs are untouched and nothing but the listing and the object
    // file has appeared.
    for (const auto& [path, bytes] : inputs) {
        std::optional<std::string> now = read_file(path);
        if (!now || *now != bytes) fail("input file changed: " + path.string(), con);
    }
    std::error_code ec;
    if (!fs::is_directory(dir / "sub", ec) || !fs::is_empty(dir / "sub", ec)) fail("directory sub changed", con);
    if (obstacle_dir && !fs::is_directory(*obstacle_dir, ec)) fail("obstacle directory replaced", con);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        fs::path p = entry.path().lexically_normal();
        bool known = p == (dir / "sub").lexically_normal() || p == listing_path || p == object_path ||
                     (obstacle_dir && p == *obstacle_dir);
        for (const auto& input : inputs) known = known || p == input.first;
        if (!known) fail("unexpected file left: " + p.string(), con);
    }

    if (listing_path != source_path) out.listing = read_file(listing_path);
    if (!names_collide) out.object = read_file(object_path);

    if (out.listing) {
        const std::string& lst = *out.listing;
        for (std::size_t i = 0; i < lst.size(); ++i)
            if (lst[i] == '\n' && (i == 0 || lst[i - 1] != '\r')) fail("listing has a line end without CR", con);
    }

    // The console's last line tells how the run ended; a source line echoed
    // by an error report always stands before the LINE: report.
    std::size_t before_last = con.rfind('\n', con.size() - 2);
    const std::string last_line = con.substr(before_last + 1, con.size() - before_last - 2);
    const bool early_failure = last_line == "Invalid Parameters." || last_line == "Invalid Source File Name." ||
                               last_line == "Invalid /SET name.";
    const bool complete = last_line + "\n" == COMPLETE;

    if (starts_with(last_line, "LINE:")) {
        // The error report ends the listing too (unless the size limit cut it).
        if (!out.listing) fail("error report without a listing file", con);
        if (!size_limited && !ends_with(*out.listing, last_line + "\r\n"))
            fail("listing does not end with the error report", con);
    } else if (early_failure) {
        if (out.listing) fail("listing created although the run failed before creating it", con);
    } else if (last_line == "File Create Error.") {
        if (!size_limited && con.find(COMPLETE) != std::string::npos &&
            (!out.listing || out.listing->find("\r\n EXECUTE ADDRESS = ") == std::string::npos))
            fail("object File Create Error. without a complete listing", con);
    } else if (!complete && last_line != "Sorce File Seek Error." && last_line != "Output Buffer Not Allocated.") {
        fail("console ends with an unknown message", con);
    }
    if (complete != (out.status == 0)) fail("exit status does not match the console's last line", con);
    check_errors(out, last_line);

    if (out.status == 1) {
        if (out.object) fail("failed run left an object file", con);
        return out;
    }

    // A complete assembly: the console is exactly the success messages.
    std::string base = source.substr(name_start(source));
    std::size_t base_dot = base.rfind('.');
    std::string expected_console = std::string(BANNER) + "Input : " + source + " \n";
    if (base_dot != std::string::npos && base_dot > 8) expected_console += "Warning! File Name Over 8 Chracters.\n";
    expected_console += " PASS 1 END \n PASS 2 END\n" + std::string(COMPLETE);
    if (con != expected_console) fail("console of a complete assembly differs from the success messages", con);

    if (!out.listing) fail("complete assembly without a listing", con);
    const std::string& lst = *out.listing;
    // A listing cut by the size limit cannot tell the addresses; a text
    // object accepted under the limit must still be whole.
    if (size_limited && lst.size() >= FILE_SIZE_LIMIT) {
        if (out.object && format != 3 && !ends_with(*out.object, "\r\n\x1a"))
            fail("object file cut short by the size limit, yet the run succeeded", con);
        return out;
    }
    if (!starts_with(lst, "KESTRIVE Rev 0.05 - ASSEMBLY LIST OF [" + source + "]\r\n"))
        fail("listing does not begin with its page header", con);
    if (lst.find("\r\n\r\nASSEMBLY COMPLETE, NO ERRORS FOUND\r\n") == std::string::npos)
        fail("listing without its completion line", con);
    constexpr std::size_t LINE = 26;  // " START ADDRESS   = XXXXh\r\n"
    if (lst.size() < 3 * LINE + 2 || lst.substr(lst.size() - 3 * LINE - 2, 2) != "\r\n")
        fail("listing trailer: no empty line before the address lines", con);
    std::size_t tail = lst.size() - 3 * LINE;
    long start = trailer_address(lst, tail, " START ADDRESS   = ");
    long end = trailer_address(lst, tail + LINE, " END ADDRESS     = ");
    long exec = trailer_address(lst, tail + 2 * LINE, " EXECUTE ADDRESS = ");
    if (start < 0 || end < 0 || exec < 0) fail("listing trailer: address lines", con);

    // The object holds exactly the bytes between the start and end address.
    const long image_size = (end + 1 - start) & 0xFFFF;
    const bool warned_empty = out.errors.find("kestrive: warning: no object file written: the program has no bytes\n") !=
                              std::string::npos;
    if (warned_empty != (image_size == 0)) fail("the warning of an empty program does not match the image", out.errors);
    if (image_size == 0) {
        if (out.object) fail("object file written for an empty image", con);
        return out;
    }
    if (!out.object) fail("no object file after a complete assembly with bytes", con);
    std::string problem;
    std::string stem = upper(base);
    if (base_dot != std::string::npos) stem.resize(base_dot);
    std::string image;
    decode_object(*out.object, format, static_cast<unsigned>(start), static_cast<unsigned>(end),
                  static_cast<unsigned>(exec), stem, image, problem);
    if (!problem.empty()) fail("object file: " + problem, con);
    if (static_cast<long>(image.size()) != image_size)
        fail("object holds " + std::to_string(image.size()) + " bytes, the addresses say " +
                 std::to_string(image_size),
             con);
    std::string mismatch = check_listing_cells(lst, image, static_cast<unsigned>(start));
    if (!mismatch.empty()) fail(mismatch, con);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_home_dir = fs::current_path();
    g_work_dir = kestrive::fuzzing::make_work_dir("kestrive-fuzz");
    std::atexit(remove_work_dir);
    const char* repeat = std::getenv("KESTRIVE_FUZZ_REPEAT");
    g_repeat = repeat && std::strcmp(repeat, "0") != 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunOutcome first = run_once(data, size);
    if (g_repeat) {
        RunOutcome second = run_once(data, size);
        if (second.status != first.status || second.console != first.console || second.listing != first.listing ||
            second.object != first.object)
            fail("a second run of the same input gave a different result", second.console);
    }
    return 0;
}
