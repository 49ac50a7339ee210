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
    // 16-bit samples that name no gamma are sRGB, as every viewer shows them; the library would
    // take them for linear light and brighten the picture.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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

namespace {

// Fast settings: zlib's level 2 and the "up" filter alone write pictures like the player's (flat
// areas, smooth gradients) about as small as the default level with every filter tried on every
// row, in a fifth of the time. Opaque pictures leave out the alpha channel.
constexpr int kCompressionLevel = 2;

struct PngOutput {
    std::vector<uint8_t> bytes;
    bool failed = false;
};

void appendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        out->bytes.insert(out->bytes.end(), data, data + length);
    } catch (...) {
        out->failed = true;  // libpng writes on; the result is dropped
    }
}

void flushNothing(png_structp) {}
[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// libpng reports an error by jumping back to the setjmp here: nothing in this frame has a
// destructor that the jump would skip. `pixels` are straight 0xAARRGGBB words, row after row.
bool writePng(png_structp png, png_infop info, const uint32_t* pixels, int width, int height, bool transparent) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // A word is the bytes B, G, R, A on little-endian machines; an opaque picture drops the A.
    png_set_bgr(png);
    if (!transparent) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + size_t(y) * size_t(width)));
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(const Surface& src, bool transparent) {
    if (src.empty()) return {};
    std::vector<uint32_t> straight(src.pixels.size());
    for (size_t i = 0; i < straight.size(); ++i) straight[i] = unpremultiply(src.pixels[i]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    PngOutput out;
    out.bytes.reserve(straight.size());
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    const bool written = writePng(png, info, straight.data(), src.width, src.height, transparent);
    png_destroy_write_struct(&png, &info);
    if (!written || out.failed) return {};
    return std::move(out.bytes);
}

}  // namespace nme
