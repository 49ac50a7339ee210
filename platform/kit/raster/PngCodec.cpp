// PNG through libpng's simplified API, which reports errors as text instead of jumping.
#include <png.h>

#include "kit/raster/ImageCodec.hpp"

namespace nme {

bool decodePng(const uint8_t* data, size_t size, Surface& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = std::string("bad PNG data: ") + image.message;
        return false;
    }
    if (!imageSizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        error = "PNG image too large";
        return false;
    }
    // BGRA bytes are one native 0xAARRGGBB word per pixel on little-endian machines.
    image.format = PNG_FORMAT_BGRA;
    Surface s(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, s.pixels.data(), s.stride(), nullptr)) {
        error = std::string("bad PNG data: ") + image.message;
        png_image_free(&image);
        return false;
    }
    for (auto& p : s.pixels) p = premultiply(p);
    out = std::move(s);
    return true;
}

std::vector<uint8_t> encodePng(const Surface& src, bool transparent) {
    if (src.empty()) return {};
    std::vector<uint32_t> straight(src.pixels.size());
    for (size_t i = 0; i < straight.size(); ++i) straight[i] = unpremultiply(src.pixels[i]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(src.width);
    image.height = png_uint_32(src.height);
    image.format = PNG_FORMAT_BGRA;
    if (!transparent) {
        for (auto& p : straight) p |= 0xFF000000u;
    }
    // One compression pass into a buffer of the largest size the image can take; asking for the
    // size first would compress everything twice.
    png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> out(bytes);
    if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, straight.data(), src.stride(), nullptr)) return {};
    out.resize(bytes);
    return out;
}

}  // namespace nme
