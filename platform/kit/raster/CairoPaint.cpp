/*
 * Turns a Paint into a Cairo source. Solid colours are set directly, gradients become linear or
 * radial patterns with colour stops, and bitmaps become surface patterns. Each pattern is built in
 * its own space and gets the inverse of its pattern-to-user placement as its matrix. A singular
 * placement gives no pattern, and setCairoSource then sets a transparent source. Gradients are
 * first placed by placementFor to keep the painted area within range. A bitmap source may supply
 * pixels drawn for the device, falling back to createImagePattern when it does not.
 */
#include "kit/raster/CairoPaint.hpp"

#include <cairo.h>
#include <algorithm>
#include <cmath>

#include "kit/raster/GradientRange.hpp"

namespace nme {

// False for a singular placement, which draws nothing (Cairo would refuse the pattern).
static bool setPatternMatrix(cairo_pattern_t* p, const Affine& toUser) {
    // Cairo's pattern matrix maps user space to pattern space, hence the inverse of toUser.
    double det = toUser.determinant();
    if (det == 0 || !std::isfinite(det)) return false;
    Affine inv = toUser.inverse();
    cairo_matrix_t m;
    cairo_matrix_init(&m, inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty);
    cairo_pattern_set_matrix(p, &m);
    return true;
}

// 0..1, with anything that is not a number as 0.
static double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0; }

// Gives one 8-bit channel as 0..1, so shift 16 of 0xFF8000 gives 1.0.
static double channel(uint32_t rgb, int shift) { return ((rgb >> shift) & 0xFF) / 255.0; }

// These are the sRGB transfer functions to and from linear light.
static double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
static double toSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

static void addStops(cairo_pattern_t* p, const Gradient& g, double extraAlpha) {
    // Only as many stops are made as the shortest of the three arrays allows.
    size_t n = std::min({g.colors.size(), g.alphas.size(), g.ratios.size()});
    double last = 0;
    for (size_t i = 0; i < n; ++i) {
        // Ratios run 0..255 and never go back.
        double offset = std::max(last, unit(g.ratios[i] / 255.0));
        double alpha = unit(g.alphas[i]) * extraAlpha;
        uint32_t c = g.colors[i];
        if (g.linearRGB && i > 0) {
            // Cairo blends in sRGB; in-between stops in linear light give the linear-RGB look.
            uint32_t pc = g.colors[i - 1];
            double pa = unit(g.alphas[i - 1]) * extraAlpha;
            // Seven extra stops go in at eighths of each gap. Between black and white the middle
            // stop is about 0.735 rather than 0.5, while alpha is mixed linearly.
            constexpr int kSteps = 8;
            for (int s = 1; s < kSteps; ++s) {
                double t = double(s) / kSteps;
                auto mix = [&](int shift) {
                    return toSrgb(toLinear(channel(pc, shift)) * (1 - t) + toLinear(channel(c, shift)) * t);
                };
                cairo_pattern_add_color_stop_rgba(p, last + (offset - last) * t, mix(16), mix(8), mix(0),
                                                  pa * (1 - t) + alpha * t);
            }
        }
        cairo_pattern_add_color_stop_rgba(p, offset, channel(c, 16), channel(c, 8), channel(c, 0), alpha);
        last = offset;
    }
}

// The user-space area a paint set now can reach: the clip, and within it the current path,
// measured only when the clip alone reaches too far.
static GradientPlacement placementFor(cairo_t* cr, const Gradient& g) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const geom::Box clip{x1, y1, x2 - x1, y2 - y1};
    // When the clip alone is within reach, the gradient keeps its own matrix at scale 1.
    if (withinReach(g, clip)) return {g.matrix, 1};
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    const geom::Box path{x1, y1, x2 - x1, y2 - y1};
    // An empty path extent falls back to the whole clip.
    return placeInRange(g, path.isEmpty() ? clip : clip.intersection(path));
}

static cairo_pattern_t* createGradient(cairo_t* cr, const Gradient& g, double extraAlpha) {
    const GradientPlacement placement = placementFor(cr, g);
    // The pattern spans -r..r in its own space, shrunk by the placement's scale.
    const double r = Gradient::kHalfSize * placement.scale;
    cairo_pattern_t* p;
    if (g.radial) {
        // A focal point on the rim makes a degenerate cone; keep it just inside.
        double focal = std::clamp(std::isfinite(g.focalPointRatio) ? g.focalPointRatio : 0.0, -0.99, 0.99);
        // The inner circle has radius 0 at the focal point on the x axis, inside the outer circle
        // of radius r.
        p = cairo_pattern_create_radial(focal * r, 0, 0, 0, 0, r);
    } else {
        p = cairo_pattern_create_linear(-r, 0, r, 0);
    }
    addStops(p, g, extraAlpha);
    cairo_pattern_set_extend(p, g.spread == SpreadMode::Reflect  ? CAIRO_EXTEND_REFLECT
                                : g.spread == SpreadMode::Repeat ? CAIRO_EXTEND_REPEAT
                                                                 : CAIRO_EXTEND_PAD);
    if (!setPatternMatrix(p, placement.toUser)) {
        cairo_pattern_destroy(p);
        return nullptr;
    }
    return p;
}

cairo_pattern_t* createImagePattern(const ImageSource& image, const Affine& imageToUser, bool repeat, bool smooth) {
    // createCairoSurface is non-const, hence the cast.
    Surface& pixels = const_cast<Surface&>(image.imageSurface());
    if (pixels.empty()) return nullptr;
    cairo_surface_t* s = pixels.createCairoSurface();
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    // The pattern holds its own reference to the surface, so releasing this one does not free it.
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    if (!setPatternMatrix(p, imageToUser)) {
        cairo_pattern_destroy(p);
        return nullptr;
    }
    return p;
}

// The image as it lands on the device behind `cr`: a source drawn at that resolution gives
// pixels of its own, placed in the image by its answer.
static cairo_pattern_t* createPlacedImagePattern(cairo_t* cr, const ImageSource& image, const BitmapPaint& paint) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Cairo stores the matrix as xx, yx, xy, yy, x0, y0, matching Affine's a, b, c, d, tx, ty.
    const Affine userToDevice{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // The clip is mapped to device space so the source can size the pixels it draws.
    const geom::Box deviceClip = userToDevice.mapBox({x1, y1, x2 - x1, y2 - y1});
    Affine pixelsToImage;
    const Surface* pixels = image.imageSurfaceAt(paint.matrix.followedBy(userToDevice), deviceClip, pixelsToImage);
    // A null answer means the source draws nothing of its own, so the whole image is used as a
    // pattern instead.
    if (!pixels) return createImagePattern(image, paint.matrix, paint.repeat, paint.smooth);
    if (pixels->empty()) return nullptr;
    cairo_surface_t* s = const_cast<Surface*>(pixels)->createCairoSurface();
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    // Drawn pixels end where they end: nothing repeats or spreads beyond them.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
    cairo_pattern_set_filter(p, paint.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // The chain is drawn pixels to image space, then image space to user space.
    if (!setPatternMatrix(p, pixelsToImage.followedBy(paint.matrix))) {
        cairo_pattern_destroy(p);
        return nullptr;
    }
    return p;
}

void setCairoSource(cairo_t* cr, const Paint& paint, double extraAlpha) {
    switch (paint.kind) {
        case Paint::Kind::None:
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
            return;
        case Paint::Kind::Solid:
            cairo_set_source_rgba(cr, channel(paint.color, 16), channel(paint.color, 8), channel(paint.color, 0),
                                  unit(paint.alpha) * extraAlpha);
            return;
        case Paint::Kind::Gradient: {
            cairo_pattern_t* p = createGradient(cr, paint.gradient, extraAlpha);
            // A singular gradient placement paints nothing.
            if (!p) return cairo_set_source_rgba(cr, 0, 0, 0, 0);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            return;
        }
        case Paint::Kind::Bitmap: {
            cairo_pattern_t* p =
                paint.bitmap.source ? createPlacedImagePattern(cr, *paint.bitmap.source, paint.bitmap) : nullptr;
            if (!p) return cairo_set_source_rgba(cr, 0, 0, 0, 0);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            return;
        }
    }
}

}  // namespace nme
