// A PNG picture as libpng's simplified reader decodes it, in 8-bit RGB: for
// tests that check pictures pixel by pixel without the reader under test.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestrive::testing {

struct RgbPixel {
    png_byte red = 0;
    png_byte green = 0;
    png_byte blue = 0;
};

struct PngPixels {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgb;
    std::string error;  // libpng's message when the picture could not be read

    RgbPixel at(png_uint_32 x, png_uint_32 y) const {
        const png_byte* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

inline PngPixels decode_png(const std::string& png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PngPixels pixels;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        pixels.error = image.message;
        return pixels;
    }
    image.format = PNG_FORMAT_RGB;
    pixels.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.rgb.data(), 0, nullptr)) {
        pixels.error = image.message;
        png_image_free(&image);
        pixels.rgb.clear();
        return pixels;
    }
    pixels.width = image.width;
    pixels.height = image.height;
    return pixels;
}

}  // namespace kestrive::testing
