/*
 * Draws a text stroke from glyph coverage alone. Each output pixel's alpha is the gap between the
 * coverage widened and the coverage narrowed by half the stroke width. That gap is near full along
 * the glyphs' edges and zero deep inside or far outside them. The result is written as
 * premultiplied pixels of one colour into a new transparent bitmap the size of the input.
 */
#include "svg/render/TextStroke.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrin::svg::render {

rt::Ref<nme::BitmapData> textStrokeBand(nme::BitmapData& glyphs, double halfWidth, int rgb) {
    const nme::Surface& in = glyphs.surface();
    const int w = in.width, h = in.height;
    auto band = rt::make<nme::BitmapData>(w, h, true, 0);
    // An empty bitmap, or a half width that is zero, negative or NaN, gives the fully transparent
    // band of the input's size.
    if (w <= 0 || h <= 0 || !(halfWidth > 0)) return band;
    // At least one pixel of reach, so a half width of 0.3 still looks at the eight neighbours, and
    // `share` then scales their effect down to 0.3.
    const int reach = std::max(1, int(std::ceil(halfWidth)));
    // A fraction of a pixel of width weighs the widened and narrowed coverage in that far.
    const double share = std::min(1.0, halfWidth);
    std::vector<double> cover(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cover[size_t(y) * w + x] = double(in.at(x, y) >> 24) / 255;
    nme::Surface& out = band->surface();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double here = cover[size_t(y) * w + x], most = here, least = here;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Only neighbours within a disc of radius halfWidth + 0.5 count. For halfWidth
                    // 1 that is radius 1.5, so the corners at distance √2 are in and (2,0) is out.
                    if (dx * dx + dy * dy > (halfWidth + 0.5) * (halfWidth + 0.5)) continue;
                    int nx = x + dx, ny = y + dy;
                    // Pixels past the bitmap count as uncovered, so glyphs touching an edge would
                    // be narrowed there; this is why the glyphs need room at every side.
                    double c = nx >= 0 && ny >= 0 && nx < w && ny < h ? cover[size_t(ny) * w + nx] : 0;
                    most = std::max(most, c);
                    least = std::min(least, c);
                }
            // A glyph edge pixel with here 1, most 1, least 0 and share 1 gives widened 1 and
            // narrowed 0, so alpha 1. A pixel deep inside, where all neighbours are 1, gives 1 − 1
            // = 0.
            double widened = here + (most - here) * share, narrowed = here - (here - least) * share;
            double a = std::clamp(widened - narrowed, 0.0, 1.0);
            uint32_t alpha = uint32_t(std::lround(a * 255));
            // Premultiplied.
            uint32_t r = ((uint32_t(rgb) >> 16) & 0xFF) * alpha / 255, g = ((uint32_t(rgb) >> 8) & 0xFF) * alpha / 255,
                     b = (uint32_t(rgb) & 0xFF) * alpha / 255;
            out.at(x, y) = (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    band->changed();
    return band;
}

}  // namespace kestrin::svg::render
