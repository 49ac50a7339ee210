/*
 * BitmapData holds a Surface of pixels and three flags every operation keeps to: disposed_,
 * checked by requireLive before use; transparent_, deciding whether written pixels keep their
 * alpha; and version_, which changed() bumps after each edit unless locks are held, in which case
 * the last unlock() bumps it once. Most methods follow one order: check this bitmap and any source
 * are live, turn optional rectangles and points into pixel coordinates, hand the work to a raster
 * helper in namespace nme, then call changed(). Drawing display objects goes through a slot the
 * renderer sets.
 */
#include "kit/display/BitmapData.hpp"

#include <cairo.h>
#include <algorithm>
#include <array>
#include <cmath>

#include "kit/display/GraphicsArgs.hpp"
#include "kit/errors/Error.hpp"
#include "kit/filters/BitmapFilter.hpp"
#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/raster/CairoPaint.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "kit/raster/PerlinNoise.hpp"
#include "kit/raster/PixelCoord.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/File.hpp"

namespace nme {

// Empty until set elsewhere; while empty, draw() throws for display-object sources.
BitmapData::DrawDisplayObjectFn BitmapData::drawDisplayObjectSlot;

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillArgb) : transparent_(transparent) {
    // Negative sides throw; a zero side skips the size limit, so 0x50000 is accepted as an empty
    // bitmap while 5000x5000 must pass imageSizeAllowed.
    if (width < 0 || height < 0 || (width > 0 && height > 0 && !imageSizeAllowed(width, height)))
        rt::throwError(rt::String("Invalid BitmapData size ") + rt::numberToString(width) + "x" +
                       rt::numberToString(height));
    // Transparent fills are stored premultiplied; opaque ones get full alpha, so 0x00FF0000 fills
    // solid red.
    pixels_.resize(width, height, transparent ? premultiply(fillArgb) : (fillArgb | 0xFF000000u));
}

rt::Ref<BitmapData> BitmapData::fromSurface(Surface pixels, bool transparent) {
    // Built at 0x0 and then handed the pixels, so the constructor's size check is not applied to
    // them.
    auto b = rt::make<BitmapData>(0, 0, transparent);
    b->pixels_ = std::move(pixels);
    return b;
}

rt::Ref<BitmapData> BitmapData::loadFromBytes(const uint8_t* data, size_t size) {
    Surface s;
    std::string error;
    // Decoded images always count as transparent.
    if (!decodeImage(data, size, s, error)) rt::throwError(rt::String("BitmapData: ") + rt::String(error));
    return fromSurface(std::move(s), true);
}

rt::Ref<BitmapData> BitmapData::load(const rt::String& path) {
    // Only a regular file within the read limit: a device or a FIFO is refused unread.
    rt::Ref<rt::Bytes> bytes;
    try {
        bytes = rt::File::getRegularBytes(path);
    } catch (const rt::Thrown& e) {
        // A read failure is rethrown with the path and the original message.
        rt::throwError(rt::String("BitmapData.load: cannot read ") + path + " (" + rt::toString(e.value()) + ")");
    }
    return loadFromBytes(bytes->data(), bytes->size());
}

rt::Ref<Rectangle> BitmapData::get_rect() const {
    requireLive();
    return rt::make<Rectangle>(0, 0, pixels_.width, pixels_.height);
}

void BitmapData::requireLive() const {
    if (disposed_) throwKitError<ArgumentError>(2015, "Invalid BitmapData.");
}

void BitmapData::changed() {
    // While locked, edits only mark pending, so the renderer sees one change at the final unlock.
    if (locks_ > 0) pending_ = true;
    else ++version_;
}

void BitmapData::unlock() {
    // Unlock with no lock held does nothing. Example: lock, lock, setPixel, unlock leaves version_
    // alone; the second unlock raises it by one.
    if (locks_ > 0 && --locks_ == 0 && pending_) {
        pending_ = false;
        ++version_;
    }
}

void BitmapData::dispose() {
    // Disposal bumps the version directly, even while locked, so the renderer notices the pixels
    // are gone.
    pixels_.resize(0, 0);
    disposed_ = true;
    ++version_;
}

static PixelRect rectOr(const Rectangle* r, const Surface& s) {
    // A null rectangle means the whole given surface.
    return r ? PixelRect::from(*r) : PixelRect{0, 0, s.width, s.height};
}
// A null point means 0; otherwise the coordinate goes through pixelCoord.
static int coord(const Point* p, bool y) { return p ? pixelCoord(y ? p->y : p->x) : 0; }

static const BitmapData& needSource(const BitmapData* b, const char* what) {
    if (!b) rt::throwError(rt::String("BitmapData.") + what + ": source is null");
    if (b->disposed()) throwKitError<ArgumentError>(2015, "Invalid BitmapData.");
    return *b;
}

void BitmapData::setPixel(int x, int y, uint32_t rgb) {
    // Transparent bitmaps keep the current alpha: on a pixel 0x80000000, setPixel with 0x00FF00
    // writes 0x8000FF00. Opaque ones get 0xFF.
    setPixel32(x, y, (pixelArgb(pixels_, x, y) & 0xFF000000u) | (rgb & 0xFFFFFF) | (transparent_ ? 0 : 0xFF000000u));
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    requireLive();
    // Coordinates off the surface are ignored and the version stays the same.
    if (!pixels_.contains(x, y)) return;
    setPixelArgb(pixels_, x, y, argb, transparent_);
    changed();
}

void BitmapData::fillRect(const Rectangle* rect, uint32_t argb) {
    requireLive();
    nme::fillRect(pixels_, rectOr(rect, pixels_), argb, transparent_);
    changed();
}

void BitmapData::floodFill(int x, int y, uint32_t argb) {
    requireLive();
    // The version moves only when the helper reports that it filled something.
    if (nme::floodFill(pixels_, x, y, argb, transparent_)) changed();
}

void BitmapData::copyPixels(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                            const BitmapData* alphaBitmap, const Point* alphaPoint, bool mergeAlpha) {
    requireLive();
    const BitmapData& src = needSource(source, "copyPixels");
    // The source rectangle defaults to the whole source, the destination point to (0,0); the alpha
    // bitmap is optional.
    nme::copyPixels(pixels_, src.pixels_, rectOr(sourceRect, src.pixels_), coord(destPoint, false),
                    coord(destPoint, true), alphaBitmap ? &alphaBitmap->pixels_ : nullptr, coord(alphaPoint, false),
                    coord(alphaPoint, true), mergeAlpha, transparent_);
    changed();
}

void BitmapData::merge(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint, int redMultiplier,
                       int greenMultiplier, int blueMultiplier, int alphaMultiplier) {
    requireLive();
    const BitmapData& src = needSource(source, "merge");
    // Multipliers go to the helper in red, green, blue, alpha order.
    const int multipliers[4] = {redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier};
    mergeChannels(pixels_, src.pixels_, rectOr(sourceRect, src.pixels_), coord(destPoint, false),
                  coord(destPoint, true), multipliers, transparent_);
    changed();
}

void BitmapData::paletteMap(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                            const rt::Ref<rt::Array>& red, const rt::Ref<rt::Array>& green,
                            const rt::Ref<rt::Array>& blue, const rt::Ref<rt::Array>& alpha) {
    requireLive();
    const BitmapData& src = needSource(source, "paletteMap");
    // Short tables count as zero beyond their end.
    std::array<std::vector<uint32_t>, 4> tables;
    const rt::Ref<rt::Array>* given[4] = {&red, &green, &blue, &alpha};
    const uint32_t* lookups[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int c = 0; c < 4; ++c) {
        if (!*given[c]) continue;
        // Only the first 256 entries are read; a null array leaves that channel's lookup null for
        // the helper.
        tables[size_t(c)].assign(256, 0);
        const auto& items = (*given[c])->items();
        for (size_t i = 0; i < 256 && i < items.size(); ++i) tables[size_t(c)][i] = uint32_t(items[i].asInt());
        lookups[c] = tables[size_t(c)].data();
    }
    nme::paletteMap(pixels_, src.pixels_, rectOr(sourceRect, src.pixels_), coord(destPoint, false),
                    coord(destPoint, true), lookups, transparent_);
    changed();
}

rt::Ref<rt::Array> BitmapData::getVector(const Rectangle* rect) const {
    requireLive();
    // The rectangle is clipped first, so a 10x10 rectangle at (95,95) on a 100x100 bitmap gives 25
    // values, row by row.
    PixelRect r = rectOr(rect, pixels_).clippedTo(pixels_);
    auto out = rt::make<rt::Array>();
    out->items().reserve(size_t(r.width) * size_t(r.height));
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) out->push(rt::Dynamic(pixelArgb(pixels_, x, y)));
    return out;
}

void BitmapData::setVector(const Rectangle* rect, const rt::Ref<rt::Array>& values) {
    requireLive();
    if (!values) rt::throwError("BitmapData.setVector: inputVector is null");
    PixelRect r = rectOr(rect, pixels_).clippedTo(pixels_);
    size_t i = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width && i < values->length(); ++x, ++i)
            setPixelArgb(pixels_, x, y, uint32_t(values->items()[i].asInt()), transparent_);
    // Pixels are written until the vector runs out and the version is bumped before the length
    // check, so a short vector throws after its pixels are already in place.
    changed();
    if (i < size_t(r.width) * size_t(r.height)) rt::throwError("BitmapData.setVector: the vector is too short");
}

rt::Ref<Rectangle> BitmapData::generateFilterRect(const Rectangle* sourceRect, const BitmapFilter* filter) const {
    PixelRect r = rectOr(sourceRect, pixels_);
    // Grows the rectangle by the filter's margins without clipping or a live check: 10x10 at (0,0)
    // with 4-pixel margins gives (-4,-4,18,18).
    Margins m = filter ? filter->margins() : Margins{};
    return rt::make<Rectangle>(r.x - m.left, r.y - m.top, r.width + m.left + m.right, r.height + m.top + m.bottom);
}

void BitmapData::copyChannel(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                             int sourceChannel, int destChannel) {
    requireLive();
    const BitmapData& src = needSource(source, "copyChannel");
    nme::copyChannel(pixels_, src.pixels_, rectOr(sourceRect, src.pixels_), coord(destPoint, false),
                     coord(destPoint, true), sourceChannel, destChannel, transparent_);
    changed();
}

void BitmapData::colorTransform(const Rectangle* rect, const ColorTransform* transform) {
    requireLive();
    // A null transform throws; there is no identity default.
    if (!transform) rt::throwError("BitmapData.colorTransform: colorTransform is null");
    applyColorTransform(pixels_, rectOr(rect, pixels_), transform->xform(), transparent_);
    changed();
}

void BitmapData::applyFilter(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                             const BitmapFilter* filter) {
    requireLive();
    const BitmapData& src = needSource(source, "applyFilter");
    if (!filter) rt::throwError("BitmapData.applyFilter: filter is null");
    // The clipped source area is copied into its own surface first, so the filter never reads
    // pixels it is writing and source may be this bitmap; an empty area returns without a version
    // change.
    PixelRect r = rectOr(sourceRect, src.pixels_).clippedTo(src.pixels_);
    if (r.empty()) return;
    Surface input(r.width, r.height);
    // The copy into input is made as transparent, so the source's alpha reaches the filter.
    nme::copyPixels(input, src.pixels_, r, 0, 0, nullptr, 0, 0, false, true);
    FilterOutput out = filter->apply(input);
    // The result lands at the destination point plus the offset the filter reports for its output.
    nme::copyPixels(pixels_, out.surface, {0, 0, out.surface.width, out.surface.height},
                    coord(destPoint, false) + out.offsetX, coord(destPoint, true) + out.offsetY, nullptr, 0, 0, false,
                    transparent_);
    changed();
}

int BitmapData::threshold(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                          const rt::String& operation, uint32_t thresholdValue, uint32_t color, uint32_t mask,
                          bool copySource) {
    requireLive();
    const BitmapData& src = needSource(source, "threshold");
    int n =
        nme::threshold(pixels_, src.pixels_, rectOr(sourceRect, src.pixels_), coord(destPoint, false),
                       coord(destPoint, true), operation.view(), thresholdValue, color, mask, copySource, transparent_);
    // The version is bumped even when the helper's count is 0.
    changed();
    return n;
}

static cairo_operator_t blendOperator(const std::string& mode) {
    if (mode == "add") return CAIRO_OPERATOR_ADD;
    if (mode == "multiply") return CAIRO_OPERATOR_MULTIPLY;
    if (mode == "screen") return CAIRO_OPERATOR_SCREEN;
    if (mode == "lighten") return CAIRO_OPERATOR_LIGHTEN;
    if (mode == "darken") return CAIRO_OPERATOR_DARKEN;
    if (mode == "difference") return CAIRO_OPERATOR_DIFFERENCE;
    if (mode == "overlay") return CAIRO_OPERATOR_OVERLAY;
    if (mode == "hardlight") return CAIRO_OPERATOR_HARD_LIGHT;
    if (mode == "erase") return CAIRO_OPERATOR_DEST_OUT;
    if (mode == "alpha") return CAIRO_OPERATOR_DEST_IN;
    // Any other name, known or not, draws with plain over; subtract and invert are handled by draw
    // itself.
    return CAIRO_OPERATOR_OVER;
}

void BitmapData::draw(const rt::Dynamic& source, const Matrix* matrix, const ColorTransform* ct,
                      const rt::Dynamic& blendMode, const Rectangle* clipRect, bool smoothing) {
    requireLive();
    geom::Affine m = matrix ? matrix->affine() : geom::Affine{};
    std::string mode = styleKey(blendMode);
    auto* bitmap = source.as<BitmapData>();
    if (!bitmap) {
        rt::Object* object = source.asObject();
        if (!object) rt::throwError("BitmapData.draw: source is null");
        if (!drawDisplayObjectSlot) rt::throwError("BitmapData.draw: display objects need the renderer");
        // The renderer's slot draws the display object into this bitmap with the same matrix,
        // colour transform, mode, clip and smoothing.
        drawDisplayObjectSlot({*this, *object, m, ct ? &ct->xform() : nullptr, mode, clipRect, smoothing});
        // Opaque bitmaps get full alpha forced back after drawing.
        if (!transparent_) makeOpaque(pixels_, {0, 0, pixels_.width, pixels_.height});
        changed();
        return;
    }
    bitmap->requireLive();
    // Drawing from or into an empty bitmap returns early with no version change.
    if (bitmap->pixels_.empty() || pixels_.empty()) return;
    // The colour transform works on a copy, so drawing a bitmap into itself reads the old pixels.
    Surface copy = bitmap->pixels_;
    if (ct && !ct->xform().isIdentity()) applyColorTransform(copy, {0, 0, copy.width, copy.height}, ct->xform(), true);
    // Subtract and invert have no Cairo operator: the source is drawn onto a clear layer first
    // and combined pixel by pixel.
    bool layered = mode == "subtract" || mode == "invert";
    Surface layer;
    if (layered) layer.resize(pixels_.width, pixels_.height);
    double det = m.determinant();
    // A singular or non-finite matrix draws nothing, yet the layer blend and opacity steps below
    // still run and the version still changes.
    if (det != 0 && std::isfinite(det)) {
        CairoCanvas canvas(layered ? layer : pixels_);
        cairo_t* cr = canvas.cr();
        if (clipRect) {
            cairo_rectangle(cr, clipRect->x, clipRect->y, clipRect->width, clipRect->height);
            cairo_clip(cr);
        }
        // Only the source's own area is drawn (no edge extension), also for unbounded operators.
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
        cairo_transform(cr, &cm);
        cairo_rectangle(cr, 0, 0, copy.width, copy.height);
        cairo_clip(cr);
        cairo_surface_t* s = copy.createCairoSurface();
        cairo_set_source_surface(cr, s, 0, 0);
        // Cairo's pattern holds its own reference to the surface, so dropping ours here is done
        // once the source is set.
        cairo_surface_destroy(s);
        // Smoothing picks bilinear-quality sampling; otherwise nearest pixel, which keeps hard
        // edges when scaled.
        cairo_pattern_set_filter(cairo_get_source(cr), smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, layered ? CAIRO_OPERATOR_OVER : blendOperator(mode));
        cairo_paint(cr);
    }
    // The layer, now holding the transformed source, is combined pixel by pixel into the bitmap.
    if (layered) blendLayer(pixels_, layer, mode == "subtract" ? LayerBlend::Subtract : LayerBlend::Invert);
    if (!transparent_) makeOpaque(pixels_, {0, 0, pixels_.width, pixels_.height});
    changed();
}

void BitmapData::scroll(int dx, int dy) {
    requireLive();
    nme::scroll(pixels_, dx, dy);
    changed();
}

rt::Ref<BitmapData> BitmapData::clone() const {
    requireLive();
    // fromSurface takes its Surface by value, so the clone gets its own copy of the pixels and the
    // same transparency.
    return fromSurface(pixels_, transparent_);
}

void BitmapData::noise(int randomSeed, int low, int high, int channelOptions, bool grayScale) {
    requireLive();
    nme::noise(pixels_, randomSeed, low, high, channelOptions, grayScale, transparent_);
    changed();
}

void BitmapData::perlinNoise(rt::Args a) {
    requireLive();
    PerlinParams p;
    // Missing arguments take these defaults: base 1 by 1, one octave, seed 0, no stitching,
    // fractal on, channels 7, grayscale off.
    p.baseX = numberArg(a, 0, 1);
    p.baseY = numberArg(a, 1, 1);
    p.octaves = intArg(a, 2, 1);
    p.seed = intArg(a, 3, 0);
    p.stitch = boolArg(a, 4, false);
    p.fractal = boolArg(a, 5, true);
    p.channels = intArg(a, 6, 7);
    p.grayScale = boolArg(a, 7, false);
    // Entries of the offsets array that are not Points are skipped.
    if (auto offsets = rt::memberArg<rt::Ref<rt::Array>>(a, 8))
        for (const auto& o : offsets->items())
            if (auto* pt = o.as<Point>()) p.offsets.push_back({pt->x, pt->y});
    nme::perlinNoise(pixels_, p, transparent_);
    changed();
}

rt::Ref<Rectangle> BitmapData::getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) const {
    requireLive();
    PixelRect r = colorBounds(pixels_, mask, color, findColor);
    return rt::make<Rectangle>(r.x, r.y, r.width, r.height);
}

bool BitmapData::hitTest(const Point* firstPoint, int firstThreshold, const rt::Dynamic& second,
                         const Point* secondPoint, int secondThreshold) const {
    requireLive();
    const int64_t fx = coord(firstPoint, false), fy = coord(firstPoint, true);
    // The first point places this bitmap; opaqueAt shifts shared coordinates back into it, in
    // 64-bit so far-off points cannot overflow. A threshold of 0 makes every in-bounds pixel
    // count.
    auto opaqueAt = [&](int64_t x, int64_t y) {
        x -= fx, y -= fy;
        return x >= 0 && y >= 0 && x < pixels_.width && y < pixels_.height &&
               int(pixels_.at(int(x), int(y)) >> 24) >= firstThreshold;
    };
    if (auto* p = second.as<Point>()) return opaqueAt(pixelCoord(p->x), pixelCoord(p->y));
    if (auto* r = second.as<Rectangle>()) {
        // Only the part over this bitmap can hit.
        const PixelRect pr = PixelRect::from(*r);
        // Example: this bitmap 100x100 at (50,50) and rectangle (0,0,60,60) scan only x and y from
        // 50 to 59.
        const int64_t left = std::max<int64_t>(pr.x, fx), top = std::max<int64_t>(pr.y, fy);
        const int64_t right = std::min<int64_t>(int64_t(pr.x) + pr.width, fx + pixels_.width);
        const int64_t bottom = std::min<int64_t>(int64_t(pr.y) + pr.height, fy + pixels_.height);
        for (int64_t y = top; y < bottom; ++y)
            for (int64_t x = left; x < right; ++x)
                if (opaqueAt(x, y)) return true;
        return false;
    }
    if (auto* other = second.as<BitmapData>()) {
        const int64_t sx = coord(secondPoint, false), sy = coord(secondPoint, true);
        other->requireLive();
        const Surface& o = other->pixels_;
        // Each pixel of the other bitmap at or above its threshold is tested against this bitmap
        // at its shifted place; the first match returns true.
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                if (int(o.at(x, y) >> 24) >= secondThreshold && opaqueAt(sx + x, sy + y)) return true;
        return false;
    }
    rt::throwError("BitmapData.hitTest: secondObject must be a Point, a Rectangle or a BitmapData");
}

std::vector<uint8_t> BitmapData::encodeBytes(const rt::String& format, double quality) const {
    requireLive();
    std::string f = styleKey(rt::Dynamic(format));
    if (f == "png") return encodePng(pixels_, transparent_);
    // Quality is clamped to 0..1 and rounded to a whole percent: 0.85 gives 85, 1.7 gives 100.
    if (f == "jpg" || f == "jpeg") return encodeJpeg(pixels_, int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    rt::throwError(rt::String("BitmapData.encode: unknown format ") + format);
}

}  // namespace nme
