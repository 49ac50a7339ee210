#pragma once
// Image files to and from Surfaces: PNG, JPEG, GIF (first frame) and BMP are read, PNG and
// JPEG written. Decoding never trusts the data: a bad or truncated file gives an error text.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/raster/Surface.hpp"

namespace nme {

// Limits what a file header may ask of memory.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp };
ImageFormat sniffImageFormat(const uint8_t* data, size_t size);

// Fills `out` (premultiplied) and returns true, or sets `error` and leaves `out` untouched.
bool decodeImage(const uint8_t* data, size_t size, Surface& out, std::string& error);

bool decodePng(const uint8_t* data, size_t size, Surface& out, std::string& error);
bool decodeJpeg(const uint8_t* data, size_t size, Surface& out, std::string& error);
bool decodeGif(const uint8_t* data, size_t size, Surface& out, std::string& error);
bool decodeBmp(const uint8_t* data, size_t size, Surface& out, std::string& error);

// `transparent` false writes RGB only. Empty result on failure (an empty surface, for one).
std::vector<uint8_t> encodePng(const Surface& image, bool transparent = true);
// Quality 1..100; alpha is dropped (colours are taken unpremultiplied).
std::vector<uint8_t> encodeJpeg(const Surface& image, int quality = 90);

// True when a header's size is one the decoders accept.
bool imageSizeAllowed(int64_t width, int64_t height);

}  // namespace nme
