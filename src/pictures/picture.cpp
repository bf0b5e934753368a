#include "pictures/picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace kestrive::pictures {

namespace {

// ---------------------------------------------------------------------------
// PBM

// A plain PBM line holds at most 70 characters; "0 " per dot and no blank
// after the last one gives 35 dots a line.
constexpr int PBM_LINE_LIMIT = 70;
constexpr int PBM_DOTS_PER_LINE = (PBM_LINE_LIMIT + 1) / 2;

bool is_pbm_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A character for a message: itself when printable, else its byte value.
std::string describe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7E) return std::string("'") + c + "'";
    static constexpr char HEX[] = "0123456789ABCDEF";
    return std::string("byte ") + HEX[byte >> 4] + HEX[byte & 0x0F] + "h";
}

// Walks the bytes of a PBM picture; never looks past the end.
class PbmScanner {
public:
    explicit PbmScanner(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    char peek() const { return bytes_[pos_]; }
    void advance() { ++pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::string_view rest() const { return bytes_.substr(pos_); }

    // Skips whitespace and comments (from '#' to the end of the line).
    void skip_space_and_comments() {
        while (!at_end()) {
            if (is_pbm_space(peek())) {
                advance();
            } else if (peek() == '#') {
                skip_comment();
            } else {
                return;
            }
        }
    }

    // From '#' up to and including the line's end.
    void skip_comment() {
        while (!at_end() && peek() != '\n' && peek() != '\r') advance();
        if (!at_end()) advance();
    }

    // One size of the header: a decimal number from 1 to MAX_PBM_SIDE,
    // after whitespace or comments, followed by whitespace or a comment.
    std::optional<int> size_field(const char* what, std::string& error) {
        skip_space_and_comments();
        if (at_end()) {
            error = std::string("the header ends before the ") + what;
            return std::nullopt;
        }
        if (!is_digit(peek())) {
            error = std::string("the ") + what + " is not a number (found " + describe(peek()) + ")";
            return std::nullopt;
        }
        long value = 0;
        while (!at_end() && is_digit(peek())) {
            value = std::min<long>(value * 10 + (peek() - '0'), MAX_PBM_SIDE + 1L);
            advance();
        }
        if (value == 0) {
            error = std::string("the ") + what + " is 0";
            return std::nullopt;
        }
        if (value > MAX_PBM_SIDE) {
            error = std::string("the ") + what + " is above the limit of " + std::to_string(MAX_PBM_SIDE) + " dots";
            return std::nullopt;
        }
        if (!at_end() && !is_pbm_space(peek()) && peek() != '#') {
            error = std::string("the ") + what + " is not a number (found " + describe(peek()) + " in it)";
            return std::nullopt;
        }
        return static_cast<int>(value);
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The dots of a P1 picture: '0' and '1', run together or apart, with
// whitespace and comments anywhere between them.
bool read_plain_dots(PbmScanner& in, Grid& grid, std::string& error) {
    const std::size_t total = grid.dots.size();
    std::size_t count = 0;
    while (count < total) {
        in.skip_space_and_comments();
        if (in.at_end()) {
            error = "the pixel data is cut short: " + std::to_string(count) + " of " + std::to_string(total) +
                    " pixels";
            return false;
        }
        const char c = in.peek();
        if (c != '0' && c != '1') {
            const auto width = static_cast<std::size_t>(grid.width);
            error = describe(c) + " in the pixel data at x=" + std::to_string(count % width) +
                    " y=" + std::to_string(count / width) + "; a pixel is 0 or 1";
            return false;
        }
        grid.dots[count++] = c == '1' ? 1 : 0;
        in.advance();
    }
    in.skip_space_and_comments();
    if (!in.at_end()) {
        error = is_digit(in.peek()) ? "more pixels than " + std::to_string(grid.width) + " x " +
                                          std::to_string(grid.height)
                                    : describe(in.peek()) + " after the pixel data";
        return false;
    }
    return true;
}

// The dots of a P4 picture: each row in whole bytes, the leftmost dot in
// the top bit, 1 = dark; the bits past the width are padding.
bool read_raw_dots(PbmScanner& in, Grid& grid, std::string& error) {
    const std::size_t row_bytes = (static_cast<std::size_t>(grid.width) + 7) / 8;
    const std::size_t needed = row_bytes * static_cast<std::size_t>(grid.height);
    const std::string_view data = in.rest();
    if (data.size() < needed) {
        error = "the pixel data is cut short: " + std::to_string(data.size()) + " of " + std::to_string(needed) +
                " bytes";
        return false;
    }
    const std::string_view after = data.substr(needed);
    if (!std::all_of(after.begin(), after.end(), is_pbm_space)) {
        error = std::to_string(after.size()) + (after.size() == 1 ? " byte" : " bytes") + " after the " +
                std::to_string(needed) + " bytes of pixel data";
        return false;
    }
    for (int y = 0; y < grid.height; ++y) {
        const std::string_view row = data.substr(static_cast<std::size_t>(y) * row_bytes, row_bytes);
        for (int x = 0; x < grid.width; ++x) {
            const auto byte = static_cast<unsigned char>(row[static_cast<std::size_t>(x) / 8]);
            grid.set(x, y, ((byte >> (7 - x % 8)) & 1) != 0);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// PNG

// The palette: LCD_BACKGROUND, then LCD_DOT.
constexpr png_byte BACKGROUND_INDEX = 0;
constexpr png_byte DOT_INDEX = 1;

// What libpng's error callback leaves for the caller: the message, in a
// plain buffer, since the callback leaves by longjmp.
struct PngFailure {
    char message[160] = {};
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    if (failure != nullptr) {
        std::strncpy(failure->message, message != nullptr ? message : "", sizeof failure->message - 1);
    }
    png_longjmp(png, 1);
}

// Warnings (an unknown ancillary chunk, say) change nothing read here.
void on_png_warning(png_structp, png_const_charp) {}

// Writing: the bytes are appended to a std::string.
struct PngSink {
    std::string bytes;
};

void write_to_sink(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        sink->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

void flush_sink(png_structp) {}

// The picture's rows: band 0 is the blank border, band 1 + y the row of
// dot row y, each w_px palette indices.
struct PngLayout {
    png_uint_32 width_px = 0;
    png_uint_32 height_px = 0;
    int scale = 1;
    int grid_height = 0;
    std::vector<std::vector<png_byte>> bands;
};

// Runs libpng's writer; false when it failed. Holds no object that needs a
// destructor, so that a longjmp out of libpng skips none.
bool encode_png(png_structp png, png_infop info, const PngLayout& layout, PngSink& sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, write_to_sink, flush_sink);
    png_set_IHDR(png, info, layout.width_px, layout.height_px, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2];
    palette[BACKGROUND_INDEX] = {LCD_BACKGROUND.red, LCD_BACKGROUND.green, LCD_BACKGROUND.blue};
    palette[DOT_INDEX] = {LCD_DOT.red, LCD_DOT.green, LCD_DOT.blue};
    png_set_PLTE(png, info, palette, 2);
    // Palette pictures compress best unfiltered.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (png_uint_32 py = 0; py < layout.height_px; ++py) {
        const int band = static_cast<int>(py / static_cast<png_uint_32>(layout.scale));
        const bool border = band == 0 || band > layout.grid_height;
        png_write_row(png, layout.bands[border ? 0 : static_cast<std::size_t>(band)].data());
    }
    png_write_end(png, info);
    return true;
}

// Reading: from memory, refusing to read past the end.
struct PngSource {
    const png_byte* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    bool cut_short = false;  // a read went past the end
};

void read_from_source(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->pos) {
        source->cut_short = true;
        png_error(png, "the PNG data is cut short");
    }
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

struct PngHeader {
    png_uint_32 width_px = 0;
    png_uint_32 height_px = 0;
    int passes = 1;
    png_size_t row_bytes = 0;
};

// Reads the header and sets the transforms that turn any PNG into 8-bit
// RGBA rows; false when libpng failed.
bool read_png_header(png_structp png, png_infop info, PngSource& source, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, read_from_source);
    // A damaged chunk is a damaged picture, ancillary or not.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(png, MAX_PNG_SIDE, MAX_PNG_SIDE);
    png_read_info(png, info);
    png_set_expand(png);        // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);      // 16-bit samples to 8
    png_set_gray_to_rgb(png);   // grey to RGB
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque alpha where there is none
    header.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.width_px = png_get_image_width(png, info);
    header.height_px = png_get_image_height(png, info);
    header.row_bytes = png_get_rowbytes(png, info);
    return true;
}

// Reads count pixel rows, one into each of rows; false when libpng failed.
bool read_png_rows(png_structp png, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (png_uint_32 y = 0; y < count; ++y) png_read_row(png, rows[y], nullptr);
    return true;
}

// Reads the chunks after the pixels, so that a picture cut short or
// damaged there is refused too; false when libpng failed.
bool read_png_end(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, info);
    return true;
}

// Brightness from 0 to 255000 of an RGBA pixel over a white background
// (weights 299, 587 and 114 per thousand for red, green and blue).
long brightness(const png_byte* rgba) {
    const long luma = 299L * rgba[0] + 587L * rgba[1] + 114L * rgba[2];
    const long alpha = rgba[3];
    return (luma * alpha + 255000L * (255 - alpha)) / 255;
}

std::string pixels_text(unsigned long width, unsigned long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::uint32_t big_endian_32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string pbm_bytes(const Grid& grid) {
    std::string out = "P1\n" + std::to_string(grid.width) + " " + std::to_string(grid.height) + "\n";
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            out += grid.dark(x, y) ? '1' : '0';
            const bool line_ends = x + 1 == grid.width || (x + 1) % PBM_DOTS_PER_LINE == 0;
            out += line_ends ? '\n' : ' ';
        }
    }
    return out;
}

std::optional<Grid> read_pbm(std::string_view bytes, std::string& error) {
    if (bytes.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4')) {
        error = "not a PBM picture (it does not start with P1 or P4)";
        return std::nullopt;
    }
    const bool plain = bytes[1] == '1';
    PbmScanner in(bytes.substr(2));
    if (!in.at_end() && !is_pbm_space(in.peek()) && in.peek() != '#') {
        error = "not a PBM picture (" + describe(in.peek()) + " after P" + bytes[1] + ")";
        return std::nullopt;
    }
    const std::optional<int> width = in.size_field("width", error);
    if (!width) return std::nullopt;
    const std::optional<int> height = in.size_field("height", error);
    if (!height) return std::nullopt;

    // P1 needs a byte per pixel at least and P4 a byte per 8: refuse a short
    // file before the grid takes memory for a size it does not hold.
    const std::size_t pixels = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height);
    if (plain && in.remaining() < pixels) {
        error = "the pixel data is cut short: " + std::to_string(*width) + " x " + std::to_string(*height) +
                " pixels do not fit in the " + std::to_string(in.remaining()) + " bytes after the header";
        return std::nullopt;
    }
    if (!plain) {
        // The header ends with one whitespace character, or a comment up to
        // its line's end; the pixel bytes follow at once.
        if (in.at_end()) {
            error = "the header ends without the pixel data";
            return std::nullopt;
        }
        if (in.peek() == '#') {
            in.skip_comment();
        } else {
            in.advance();
        }
    }
    Grid grid(*width, *height);
    if (!(plain ? read_plain_dots(in, grid, error) : read_raw_dots(in, grid, error))) return std::nullopt;
    return grid;
}

std::string png_bytes(const Grid& grid, int scale) {
    scale = std::max(scale, 1);
    const long long side_x = (grid.width + 2LL) * scale;
    const long long side_y = (grid.height + 2LL) * scale;
    if (side_x > MAX_PNG_SIDE || side_y > MAX_PNG_SIDE) return {};
    PngLayout layout;
    layout.scale = scale;
    layout.grid_height = grid.height;
    layout.width_px = static_cast<png_uint_32>(side_x);
    layout.height_px = static_cast<png_uint_32>(side_y);
    layout.bands.assign(static_cast<std::size_t>(grid.height) + 1,
                        std::vector<png_byte>(layout.width_px, BACKGROUND_INDEX));
    for (int y = 0; y < grid.height; ++y) {
        auto& band = layout.bands[static_cast<std::size_t>(y) + 1];
        for (int x = 0; x < grid.width; ++x) {
            if (!grid.dark(x, y)) continue;
            const auto first = static_cast<std::size_t>(x + 1) * static_cast<std::size_t>(scale);
            std::fill_n(band.begin() + static_cast<std::ptrdiff_t>(first), scale, DOT_INDEX);
        }
    }

    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    PngSink sink;
    const bool written = info != nullptr && encode_png(png, info, layout, sink);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!written) return {};
    return std::move(sink.bytes);
}

std::optional<Grid> read_png(std::string_view bytes, int width, int height, std::string& error) {
    if (width < 1 || height < 1 || width > MAX_PBM_SIDE || height > MAX_PBM_SIDE) {
        error = "no grid of " + std::to_string(width) + " x " + std::to_string(height) + " dots";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const png_byte*>(bytes.data());
    if (bytes.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    constexpr std::size_t SIGNATURE_SIZE = 8;
    if (bytes.size() < SIGNATURE_SIZE || png_sig_cmp(data, 0, SIGNATURE_SIZE) != 0) {
        error = "not a PNG picture (no PNG signature)";
        return std::nullopt;
    }
    // The size as the header gives it, for a clear message before libpng
    // refuses it: length, "IHDR", width, height.
    if (bytes.size() >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        const std::uint32_t width_px = big_endian_32(data + 16);
        const std::uint32_t height_px = big_endian_32(data + 20);
        if (width_px > MAX_PNG_SIDE || height_px > MAX_PNG_SIDE) {
            error = "the picture is " + pixels_text(width_px, height_px) + " pixels, above the limit of " +
                    std::to_string(MAX_PNG_SIDE) + " either way";
            return std::nullopt;
        }
    }

    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (png == nullptr) {
        error = "libpng could not start";
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    // Frees libpng's structures on every path out.
    struct Reader {
        png_structp& png;
        png_infop& info;
        ~Reader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    } reader{png, info};
    if (info == nullptr) {
        error = "libpng could not start";
        return std::nullopt;
    }
    PngSource source{data, bytes.size(), 0};
    const auto damaged = [&] {
        error = source.cut_short ? std::string("the PNG data is cut short")
                                 : std::string("the PNG data is damaged: ") + failure.message;
        return std::nullopt;
    };
    PngHeader header;
    if (!read_png_header(png, info, source, header)) return damaged();
    const unsigned long cells_x = static_cast<unsigned long>(width) + 2;
    const unsigned long cells_y = static_cast<unsigned long>(height) + 2;
    const unsigned long scale = header.width_px / cells_x;
    if (scale < 1 || header.width_px != cells_x * scale || header.height_px != cells_y * scale) {
        error = "the picture is " + pixels_text(header.width_px, header.height_px) + " pixels; a grid of " +
                pixels_text(static_cast<unsigned long>(width), static_cast<unsigned long>(height)) +
                " dots at any scale needs a whole multiple of " + pixels_text(cells_x, cells_y) +
                " pixels (the dots and a border one dot wide)";
        return std::nullopt;
    }
    if (header.row_bytes != static_cast<png_size_t>(header.width_px) * 4) {
        error = "the PNG pixels could not be converted to RGBA";
        return std::nullopt;
    }

    // Only the rows through the dots' centres are kept; every other row,
    // of every pass of an interlaced picture, goes to one scratch row. So
    // the memory follows the grid's height, whatever the header says.
    std::vector<png_byte> scratch(header.row_bytes);
    std::vector<std::vector<png_byte>> centre_rows(static_cast<std::size_t>(height),
                                                   std::vector<png_byte>(header.row_bytes));
    std::vector<png_bytep> rows(header.height_px, scratch.data());
    const auto centre = [&](int cell) { return static_cast<std::size_t>(cell + 1) * scale + scale / 2; };
    for (int y = 0; y < height; ++y) rows[centre(y)] = centre_rows[static_cast<std::size_t>(y)].data();
    for (int pass = 0; pass < header.passes; ++pass) {
        if (!read_png_rows(png, rows.data(), header.height_px)) return damaged();
    }
    if (!read_png_end(png, info)) return damaged();

    Grid grid(width, height);
    for (int y = 0; y < height; ++y) {
        const png_byte* row = centre_rows[static_cast<std::size_t>(y)].data();
        for (int x = 0; x < width; ++x) grid.set(x, y, brightness(row + centre(x) * 4) * 2 < 255000L);
    }
    return grid;
}

std::string block_text(const Grid& grid) {
    static constexpr const char* UPPER_HALF = "\u2580";
    static constexpr const char* LOWER_HALF = "\u2584";
    static constexpr const char* FULL_BLOCK = "\u2588";
    std::string out;
    for (int y = 0; y < grid.height; y += 2) {
        for (int x = 0; x < grid.width; ++x) {
            const bool upper = grid.dark(x, y);
            const bool lower = y + 1 < grid.height && grid.dark(x, y + 1);
            out += upper && lower ? FULL_BLOCK : upper ? UPPER_HALF : lower ? LOWER_HALF : " ";
        }
        out += '\n';
    }
    return out;
}

Difference compare(const Grid& expected, const Grid& actual) {
    Difference difference;
    const std::size_t n = std::min(expected.dots.size(), actual.dots.size());
    for (std::size_t i = 0; i < n; ++i) {
        if ((expected.dots[i] != 0) == (actual.dots[i] != 0)) continue;
        if (difference.count++ == 0) {
            difference.first_x = static_cast<int>(i % static_cast<std::size_t>(expected.width));
            difference.first_y = static_cast<int>(i / static_cast<std::size_t>(expected.width));
        }
    }
    return difference;
}

}  // namespace kestrive::pictures
