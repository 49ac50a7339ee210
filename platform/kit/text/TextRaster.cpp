/*
 * Rasterizes a TextLayout into a pixel buffer. Each glyph's coverage bitmap comes from the shared
 * GlyphCache at the run's scaled size and a subpixel x step. The run's colour is scaled by that
 * coverage and blended over the pixel, and underlines are filled as rectangles afterwards.
 */
#include "kit/text/TextRaster.hpp"

#include <algorithm>
#include <cmath>

#include "kit/text/GlyphCache.hpp"

namespace nme::text {

namespace {

constexpr double kMaxGlyphPixels = 2048;

// Two channels at a time: x * f / 255, rounded, for the pairs of bytes in 0x00FF00FF.
inline uint32_t mulPairs(uint32_t pairs, uint32_t f) {
    // Each 16-bit lane holds x * f + 128, at most 65153, so lanes never carry into each other;
    // adding v >> 8 and then shifting by 8 divides by 255, so 255 by 255 gives 255.
    uint32_t v = pairs * f + 0x00800080;
    return ((v + ((v >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// The premultiplied colour `argb` scaled by a factor in [0, 255].
inline uint32_t scaled(uint32_t argb, uint32_t f) {
    if (f >= 255) return argb;
    // Red and blue share one multiply; alpha and green, shifted down by 8, share the other.
    return mulPairs(argb & 0x00FF00FF, f) | mulPairs((argb >> 8) & 0x00FF00FF, f) << 8;
}

// Source over destination, both premultiplied: no channel can pass 255.
inline uint32_t over(uint32_t src, uint32_t dst) {
    const uint32_t inv = 255 - (src >> 24);
    if (inv == 0) return src;
    return src + scaled(dst, inv);
}

}  // namespace

uint32_t premultiplied(uint32_t rgb, double alpha) {
    // For 0xFF8000 at alpha 0.5: a = 128, red (255 * 128 + 127) / 255 = 128, green 64, blue 0,
    // giving 0x80804000.
    const uint32_t a = uint32_t(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
    auto ch = [&](int shift) { return (((rgb >> shift) & 0xFF) * a + 127) / 255; };
    return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

void fillRect(PixelTarget t, int x0, int y0, int x1, int y1, uint32_t argb) {
    // Clipped to the target; a rectangle wholly outside it draws nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, t.width);
    y1 = std::min(y1, t.height);
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = t.pixels + ptrdiff_t(y) * t.stride;
        for (int x = x0; x < x1; ++x) row[x] = over(argb, row[x]);
    }
}

void drawLayout(PixelTarget t, const TextLayout& layout, double scale, double scrollX, double scrollY) {
    GlyphCache& cache = GlyphCache::instance();
    const auto& runs = layout.glyphs.runs();
    const auto& glyphs = layout.glyphs.packed();
    for (size_t r = 0; r < runs.size(); ++r) {
        const GlyphRun& run = runs[r];
        const double size = run.size * scale;
        if (size > kMaxGlyphPixels) continue;  // beyond any sensible glyph; its coverage would be huge
        const uint32_t colour = premultiplied(run.color);
        for (size_t i = run.firstGlyph, end = layout.glyphs.runEnd(r); i < end; ++i) {
            const PackedGlyph& g = glyphs[i];
            const double px = (g.x - scrollX) * scale;
            // Only the baseline snaps to a whole pixel; x keeps its fraction for the subpixel
            // step.
            const double baseline = std::round((g.y - scrollY) * scale);
            // Skips glyphs whose pen point lies outside the target by more than these multiples of
            // the glyph size.
            if (px > t.width + size || px < -4 * size || baseline < -size || baseline > t.height + 2 * size) continue;
            const double whole = std::floor(px);
            // The pixel fraction is rounded to the cache's steps and held below kSubpixelSteps:
            // were it 4, px 10.9 gives int(0.9 * 4 + 0.5) = 4, clamped to 3.
            const int step =
                std::min(GlyphCache::kSubpixelSteps - 1, int((px - whole) * GlyphCache::kSubpixelSteps + 0.5));
            auto bitmap = cache.get(run.face, g.glyph, size, step);
            if (!bitmap || bitmap->coverage.empty()) continue;
            const int left = int(whole) + bitmap->left;
            const int top = int(baseline) - bitmap->top;
            // Clips the bitmap to the target so the row pointers below stay inside it.
            const int y0 = std::max(0, -top), y1 = std::min(bitmap->rows, t.height - top);
            const int x0 = std::max(0, -left), x1 = std::min(bitmap->width, t.width - left);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* cov = bitmap->coverage.data() + size_t(y) * bitmap->width;
                uint32_t* row = t.pixels + ptrdiff_t(top + y) * t.stride + left;
                for (int x = x0; x < x1; ++x)
                    if (cov[x]) row[x] = over(scaled(colour, cov[x]), row[x]);
            }
        }
    }
    for (const Underline& u : layout.underlines) {
        const int y0 = int(std::round((u.y - scrollY) * scale));
        // At least one pixel thick; drawn after all glyphs, so it lies over them.
        const int h = std::max(1, int(std::round(u.thickness * scale)));
        fillRect(t, int(std::round((u.x0 - scrollX) * scale)), y0, int(std::round((u.x1 - scrollX) * scale)), y0 + h,
                 premultiplied(u.color));
    }
}

}  // namespace nme::text
