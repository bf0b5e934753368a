#include "statements/incbin.h"

#include <array>
#include <new>
#include <string>
#include <vector>

#include "source/reader.h"
#include "source/tokenizer.h"
#include "statements/statement.h"

namespace kestrive {

namespace {

constexpr std::uint64_t MAX_BLOCK = 0xFFFF;

// An included block is at most 65535 bytes and must fit below 0x10000.
bool fits_at(std::uint16_t location_counter, std::uint64_t size) {
    // The first test keeps the size within the 16 bits it is later cast to; 65536 would become 0.
    return size <= MAX_BLOCK && fits_in_address_space(location_counter, size);
}

std::uint32_t read_u16(const std::array<std::uint8_t, BMP_HEADER_BYTES>& h, std::size_t at) {
    // Low byte first: the bytes 0x28 0x00 read as 40.
    return static_cast<std::uint32_t>(h[at] | (h[at + 1] << 8));
}

std::uint32_t read_u32(const std::array<std::uint8_t, BMP_HEADER_BYTES>& h, std::size_t at) {
    return read_u16(h, at) | (read_u16(h, at + 2) << 16);
}

unsigned colour_sum(const std::array<std::uint8_t, BMP_HEADER_BYTES>& h, std::size_t at) {
    // The order of the three colour bytes does not matter for the sum, which runs from 0 to 765.
    return static_cast<unsigned>(h[at]) + h[at + 1] + h[at + 2];
}

// A zero-filled buffer of the given size; false, with the message on the
// console, when there is no memory for it.
bool allocate(StatementContext& ctx, std::vector<std::uint8_t>& buffer, std::size_t size, const char* message) {
    try {
        buffer.assign(size, 0);
        return true;
    } catch (const std::bad_alloc&) {
        ctx.console << message;
        return false;
    }
}

bool is_bitmap_name(std::string_view name) {
    std::size_t dot = name.rfind('.');
    // Without a dot rfind gives npos, on which substr would throw, so that is tested first. Letter
    // case does not matter: logo.bmp counts as a bitmap.
    return dot != std::string_view::npos && copy_upper(name.substr(dot)) == ".BMP";
}

}  // namespace

Status read_raw_file(StatementContext& ctx, InputFile& file, std::uint16_t& size) {
    long long length = file.size_by_seek();
    Diagnostics& d = ctx.diagnostics;
    if (length < 0 || !file.rewind_to_start())
        return d.raise(ERR_ILLEGAL_BINARY_FORMAT, "the file's size cannot be measured");
    const auto file_bytes = static_cast<std::uint64_t>(length);
    if (!fits_at(ctx.pass.location_counter, file_bytes))
        return d.raise(ERR_ASSEMBLE_ADDRESS_OVERFLOW, past_end_of_memory(ctx.pass.location_counter, file_bytes));
    const auto bytes = static_cast<std::size_t>(length);
    if (!ctx.pass.first() && bytes != 0) {
        std::vector<std::uint8_t> data;
        if (!allocate(ctx, data, bytes, "Output Buffer Not Allocated.\n"))
            return d.raise(ERR_ILLEGAL_BINARY_FORMAT, "no memory for " + std::to_string(bytes) + " bytes");
        if (file.read_block(data.data(), bytes) != bytes) {
            ctx.console << "File read error.\n";
            return d.raise(ERR_ILLEGAL_BINARY_FORMAT, "fewer than " + std::to_string(bytes) + " bytes could be read");
        }
        ctx.output.included_data = std::move(data);
    }
    size = static_cast<std::uint16_t>(bytes);
    return OK;
}

Status convert_bitmap(StatementContext& ctx, InputFile& file, std::uint16_t& size) {
    std::array<std::uint8_t, BMP_HEADER_BYTES> header{};
    Diagnostics& d = ctx.diagnostics;
    auto refuse = [&d](std::string why) { return d.raise(ERR_ILLEGAL_BITMAP_FORMAT, std::move(why)); };
    if (file.read_block(header.data(), header.size()) != header.size())
        return refuse("the file has fewer than " + std::to_string(BMP_HEADER_BYTES) + " bytes");

    const std::uint32_t file_size = read_u16(header, 2);
    const std::uint32_t data_offset = read_u16(header, 10);
    const std::uint32_t info_size = read_u16(header, 14);
    if (header[0] != 'B' || header[1] != 'M') return refuse("the file does not begin with 'BM'");
    if (info_size != 40 && info_size != 12)
        return refuse("the information header is " + std::to_string(info_size) + " bytes long, neither 40 nor 12");
    if (info_size > data_offset) return refuse("the pixel data begin inside the information header");
    if (data_offset >= file_size)
        return refuse("the pixel data offset " + std::to_string(data_offset) + " is not below the file size " +
                      std::to_string(file_size));

    const bool core_header = info_size == 12;
    const std::uint32_t width = read_u16(header, 18);
    const std::uint32_t height = core_header ? read_u16(header, 20) : read_u16(header, 22);
    const std::uint32_t bit_count = core_header ? read_u16(header, 24) : read_u16(header, 28);
    const std::size_t palette = core_header ? 26 : 54;
    const std::size_t second_entry = palette + (data_offset - info_size == 20 ? 3 : 4);
    if (bit_count != 1)
        return refuse(std::to_string(bit_count) + " bits per pixel; only bitmaps of 1 bit per pixel are converted");

    // The header must describe the layout the conversion reads: every 4-byte
    // field within 16 bits (so no negative height), and pixel data for every
    // stored row.
    bool fields_fit = read_u32(header, 2) <= 0xFFFF && read_u32(header, 10) <= 0xFFFF && read_u32(header, 14) <= 0xFFFF;
    if (!core_header) fields_fit = fields_fit && read_u32(header, 18) <= 0xFFFF && read_u32(header, 22) <= 0xFFFF;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t pixel_bytes = file_size - data_offset;
    if (!fields_fit || pixel_bytes < stride * height)
        return refuse("the header does not match the file's layout");

    const std::uint64_t output_size = static_cast<std::uint64_t>(width) * height / 8;
    if (!fits_at(ctx.pass.location_counter, output_size))
        return d.raise(ERR_ASSEMBLE_ADDRESS_OVERFLOW, past_end_of_memory(ctx.pass.location_counter, output_size));
    if (ctx.pass.first()) {
        size = static_cast<std::uint16_t>(output_size);
        return OK;
    }

    std::vector<std::uint8_t> pixels;
    if (!allocate(ctx, pixels, pixel_bytes, "Read Buffer Not Allocated.\n"))
        return refuse("no memory for the pixel data");
    if (!file.seek(static_cast<long>(data_offset)) || file.read_block(pixels.data(), pixels.size()) != pixels.size())
        return refuse("the pixel data cannot be read");
    std::vector<std::uint8_t> output;
    if (!allocate(ctx, output, output_size, "Output Buffer Not Allocated.\n"))
        return refuse("no memory for the converted bytes");

    // The darker palette entry is ink; value 1 wins a tie.
    const unsigned ink = colour_sum(header, second_entry) > colour_sum(header, palette) ? 0 : 1;
    for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint64_t row = height - 1 - y;
            const std::uint8_t byte = pixels[row * stride + x / 8];
            const unsigned value = (byte & (0x80u >> (x % 8))) != 0 ? 1 : 0;
            if (value != ink) continue;
            const std::uint64_t at = static_cast<std::uint64_t>(y / 8) * width + x;
            // A last band of fewer than 8 rows fills only what the output holds.
            if (at < output.size()) output[at] = static_cast<std::uint8_t>(output[at] | (1u << (y % 8)));
        }
    }
    ctx.output.included_data = std::move(output);
    size = static_cast<std::uint16_t>(output_size);
    return OK;
}

Status include_binary(StatementContext& ctx, std::string_view name) {
    ctx.output.length = 0;
    const bool bitmap = is_bitmap_name(name);
    std::string path;
    std::string failure;
    std::string beside;
    // Pass 1 looks for the file beside the source, so that a line warns once.
    InputFile file = open_named_file(ctx.sources, name, path, failure, ctx.pass.first() ? &beside : nullptr);
    if (!file.is_open()) {
        ctx.console << "Invalid Binary File Name.\n";
        return ctx.diagnostics.raise(ERR_ILLEGAL_BINARY_FORMAT, failure);
    }
    if (!beside.empty()) warn_unused_beside(ctx.diagnostics, ctx.sources, name, beside);
    ctx.sources.note_read(file);
    std::uint16_t size = 0;
    Status status = bitmap ? convert_bitmap(ctx, file, size) : read_raw_file(ctx, file, size);
    file.close();
    if (status != OK) {
        ctx.output.included_data.clear();
        return status;
    }
    ctx.output.length = size;
    return OK;
}

}  // namespace kestrive
