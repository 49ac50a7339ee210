#pragma once
// Draws a laid-out text into premultiplied ARGB32 pixels (Cairo's layout: one native-endian
// uint32 per pixel), glyph coverage from the glyph cache tinted with each run's colour.
#include <cstdint>

#include "kit/raster/Surface.hpp"
#include "kit/text/TextLayout.hpp"

namespace nme::text {

struct PixelTarget {
    uint32_t* pixels;
    int width;
    int height;
    int stride;  // pixels per row
};

inline PixelTarget pixelsOf(Surface& s) { return {s.pixels.data(), s.width, s.height, s.width}; }

// The opaque premultiplied pixel of a 0xRRGGBB colour with `alpha` in [0, 1].
uint32_t premultiplied(uint32_t rgb, double alpha = 1.0);

// Source-over of `argb` (premultiplied) onto the rectangle [x0, x1) x [y0, y1), in pixels.
void fillRect(PixelTarget target, int x0, int y0, int x1, int y1, uint32_t argb);

// Draws `layout` scaled by `scale`, its origin moved to (-scrollX, -scrollY) in layout units.
void drawLayout(PixelTarget target, const TextLayout& layout, double scale, double scrollX, double scrollY);

}  // namespace nme::text
