/*
 * Surface sizing and filling, its zero-copy Cairo view, and the premultiply conversions.
 * CairoCanvas holds a Cairo surface and context over a Surface's pixels and releases them in its
 * destructor.
 */
#include "kit/raster/Surface.hpp"

#include <cairo.h>
#include <algorithm>

namespace nme {

Surface::Surface(int w, int h, uint32_t fillValue) { resize(w, h, fillValue); }

void Surface::resize(int w, int h, uint32_t fillValue) {
    width = std::max(0, w);
    height = std::max(0, h);
    // Every pixel is reset to fillValue and old contents are lost; the size_t product keeps width
    // * height from overflowing int.
    pixels.assign(static_cast<size_t>(width) * height, fillValue);
}

void Surface::fill(uint32_t premultipliedArgb) { std::fill(pixels.begin(), pixels.end(), premultipliedArgb); }

cairo_surface_t* Surface::createCairoSurface() {
    // An empty Surface hands Cairo no data pointer, only a 0x0 image.
    if (empty()) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                               width, height, stride());
}

// Rounded c * a / 255 without a division: c = 128, a = 128 gives 64 (exactly 64.25); 255 and 255
// give 255.
static inline uint32_t mulDiv255(uint32_t c, uint32_t a) {
    uint32_t t = c * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

uint32_t premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    uint32_t r = mulDiv255((argb >> 16) & 0xFF, a);
    uint32_t g = mulDiv255((argb >> 8) & 0xFF, a);
    uint32_t b = mulDiv255(argb & 0xFF, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    // Rounded division by alpha, capped at 255 for colour bytes above alpha: 64 under alpha 128
    // gives 128.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

CairoCanvas::CairoCanvas(Surface& target) : surface_(target.createCairoSurface()), cr_(cairo_create(surface_)) {}

CairoCanvas::~CairoCanvas() {
    // The context goes first; the flush then makes Cairo's pending drawing reach the pixels before
    // the surface is released.
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
}

}  // namespace nme
