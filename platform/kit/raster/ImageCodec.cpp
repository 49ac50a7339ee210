/*
 * Picks a decoder by the file's leading signature bytes for PNG, JPEG, GIF or BMP. It also bounds
 * the image sizes that the decoders accept. decodeImage rejects null or empty input before
 * sniffing and reports an unrecognised format as an error.
 */
#include "kit/raster/ImageCodec.hpp"

#include <cstring>

namespace nme {

ImageFormat sniffImageFormat(const uint8_t* d, size_t n) {
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return ImageFormat::Gif;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

bool imageSizeAllowed(int64_t w, int64_t h) {
    // Each side must be 1..16384 and the total at most 2^26 pixels, so 16384 x 4096 passes but
    // 16384 x 16384 does not.
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

bool decodeImage(const uint8_t* data, size_t size, Surface& out, std::string& error) {
    if (!data || size == 0) {
        error = "no image data";
        return false;
    }
    switch (sniffImageFormat(data, size)) {
        case ImageFormat::Png:
            return decodePng(data, size, out, error);
        case ImageFormat::Jpeg:
            return decodeJpeg(data, size, out, error);
        case ImageFormat::Gif:
            return decodeGif(data, size, out, error);
        case ImageFormat::Bmp:
            return decodeBmp(data, size, out, error);
        case ImageFormat::Unknown:
            break;
    }
    error = "unknown image format";
    return false;
}

}  // namespace nme
