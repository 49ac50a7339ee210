/*
 * Records vector drawing calls into `scene_`, and each call that changes the drawing ends with
 * changed(). Graphics caches pixel renderings of the whole scene, or of one segment between tile
 * commands, keyed by version() and the X and Y scale. version() also moves on when the images used
 * by the scene change. rasterInto computes a padded pixel box from the scaled bounds, sizes the
 * surface, and renders through cairo with the origin and scale applied. The registration block
 * maps script calls, defaults and raw-argument methods onto these members.
 */
#include "kit/display/Graphics.hpp"

#include <cairo.h>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "kit/display/GraphicsArgs.hpp"
#include "kit/display/GraphicsData.hpp"
#include "kit/display/Tilesheet.hpp"
#include "runtime/core/ArgPolicy.hpp"

namespace nme {

// Counts every rasterization, whichever Graphics makes it. It is atomic and read relaxed because
// it is only a tally.
static std::atomic<uint64_t> gRasterizations{0};

// The process-wide count, as opposed to this object's rasterCount_.
uint64_t Graphics::totalRasterizations() { return gRasterizations.load(std::memory_order_relaxed); }

void Graphics::clear() {
    scene_.clear();
    changed();
}

void Graphics::lineStyle(rt::Args args) {
    scene_.lineStyle(lineStyleFrom(args));
    changed();
}

void Graphics::lineGradientStyle(rt::Args args) {
    scene_.linePaint(gradientPaint(args));
    changed();
}

void Graphics::lineBitmapStyle(rt::Args args) {
    scene_.linePaint(bitmapPaint(args));
    changed();
}

void Graphics::beginFill(uint32_t color, double alpha) {
    scene_.beginFill(Paint::solid(color, alpha));
    changed();
}

void Graphics::beginGradientFill(rt::Args args) {
    scene_.beginFill(gradientPaint(args));
    changed();
}

void Graphics::beginBitmapFill(rt::Args args) {
    Paint p = bitmapPaint(args);
    // A fill without a bitmap still starts a new (empty) fill region.
    if (!p.active()) scene_.endFill();
    else scene_.beginFill(p);
    changed();
}

void Graphics::endFill() {
    scene_.endFill();
    changed();
}

void Graphics::closePath() {
    scene_.closePath();
    changed();
}
void Graphics::linePen(const geom::Affine& pen) {
    scene_.linePen(pen);
    changed();
}
void Graphics::lineDash(std::vector<double> dashes, double offset) {
    scene_.lineDash(std::move(dashes), offset);
    changed();
}
void Graphics::beginLayer(double alpha, std::vector<ClipShape> clip, LayerMix blend) {
    scene_.beginLayer(alpha, std::move(clip), blend);
    changed();
}
void Graphics::endLayer() {
    scene_.endLayer();
    changed();
}

void Graphics::moveTo(double x, double y) { scene_.moveTo(x, y), changed(); }
void Graphics::lineTo(double x, double y) { scene_.lineTo(x, y), changed(); }
void Graphics::curveTo(double cx, double cy, double x, double y) { scene_.curveTo(cx, cy, x, y), changed(); }
void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    scene_.cubicCurveTo(c1x, c1y, c2x, c2y, x, y);
    changed();
}
void Graphics::drawRect(double x, double y, double w, double h) { scene_.addRect(x, y, w, h), changed(); }
void Graphics::drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH) {
    scene_.addRoundRect(x, y, w, h, ellipseW, ellipseH);
    changed();
}
void Graphics::drawRoundRectComplex(double x, double y, double w, double h, double topLeft, double topRight,
                                    double bottomLeft, double bottomRight) {
    scene_.addRoundRectCorners(x, y, w, h, topLeft, topRight, bottomRight, bottomLeft);
    changed();
}
// The circle becomes the ellipse in its bounding box: centre (10,10) with r = 5 gives the box
// (5,5,10,10).
void Graphics::drawCircle(double x, double y, double r) { scene_.addEllipse(x - r, y - r, 2 * r, 2 * r), changed(); }
void Graphics::drawEllipse(double x, double y, double w, double h) { scene_.addEllipse(x, y, w, h), changed(); }

// Each command consumes its data in turn. The first command without enough numbers left ends the
// whole path. With commands [1,2] and data [0,0,10], moveTo(0,0) runs, then lineTo finds one
// number and stops.
void Graphics::drawPath(const rt::Ref<rt::Array>& commands, const rt::Ref<rt::Array>& data, const rt::String& winding) {
    std::vector<int> cmds = intList(rt::Dynamic(commands));
    std::vector<double> d = numberList(rt::Dynamic(data));
    // Even-odd exactly for "evenOdd"; any other text winds non-zero.
    scene_.setFillRule(winding == "evenOdd" ? FillRule::EvenOdd : FillRule::NonZero);
    size_t at = 0;
    auto has = [&](size_t n) { return at + n <= d.size(); };
    for (int c : cmds) {
        switch (c) {
            case 1:
                if (!has(2)) goto done;
                scene_.moveTo(d[at], d[at + 1]);
                at += 2;
                break;
            case 2:
                if (!has(2)) goto done;
                scene_.lineTo(d[at], d[at + 1]);
                at += 2;
                break;
            case 3:
                if (!has(4)) goto done;
                scene_.curveTo(d[at], d[at + 1], d[at + 2], d[at + 3]);
                at += 4;
                break;
            case 4:
                if (!has(4)) goto done;
                // Four numbers are consumed here, and only the last two are used.
                scene_.moveTo(d[at + 2], d[at + 3]);
                at += 4;
                break;
            case 5:
                if (!has(4)) goto done;
                scene_.lineTo(d[at + 2], d[at + 3]);
                at += 4;
                break;
            case 6:
                if (!has(6)) goto done;
                scene_.cubicCurveTo(d[at], d[at + 1], d[at + 2], d[at + 3], d[at + 4], d[at + 5]);
                at += 6;
                break;
            default:
                break;  // NO_OP and unknown commands take no data
        }
    }
done:
    changed();
}

void Graphics::drawTriangles(const rt::Ref<rt::Array>& vertices, const rt::Ref<rt::Array>& indices,
                             const rt::Ref<rt::Array>& uvtData, const rt::Dynamic& culling) {
    scene_.drawTriangles(numberList(rt::Dynamic(vertices)), intList(rt::Dynamic(indices)),
                         numberList(rt::Dynamic(uvtData)), cullingFrom(culling));
    changed();
}

// A negative count keeps all the data. Otherwise at most `count` tiles are kept, each using
// TileFlags::stride(flags) numbers: with a stride of 3 and a count of 2, the data is cut to 6
// numbers.
void Graphics::drawTiles(Tilesheet* sheet, const rt::Ref<rt::Array>& data, bool smooth, int flags, int count) {
    if (!sheet) return;
    std::vector<double> numbers = numberList(rt::Dynamic(data));
    if (count >= 0) numbers.resize(std::min(numbers.size(), size_t(count) * TileFlags::stride(flags)));
    scene_.drawTiles(sheet->tileSet(), std::move(numbers), smooth, flags);
    changed();
}

// A null source and a copy from itself are both ignored, and neither marks a change.
void Graphics::copyFrom(const Graphics* other) {
    if (!other || other == this) return;
    scene_ = other->scene_;
    changed();
}

// Items that are not IGraphicsData are skipped, and each of the others draws itself through this
// object's calls.
void Graphics::drawGraphicsData(const rt::Ref<rt::Array>& items) {
    if (!items) return;
    for (const auto& item : items->items())
        if (auto* data = item.as<IGraphicsData>()) data->drawOn(*this);
}

// Though const, this call advances the version once whenever the scene's image version value
// differs from the last one seen. Cached rasters then redraw when a bitmap they use changes.
uint64_t Graphics::version() const {
    uint64_t images = scene_.imageVersions();
    if (images != seenImageVersions_) {
        seenImageVersions_ = images;
        ++version_;
    }
    return version_;
}

geom::Box Graphics::localBounds() const {
    LocalBounds b = scene_.bounds();
    // Empty scene bounds become a default Box.
    if (b.empty) return {};
    return {b.x, b.y, b.width, b.height};
}

bool Graphics::hitTestLocal(double x, double y) const { return scene_.hitTest(x, y); }

const GraphicsRaster& Graphics::rasterize(double scaleX, double scaleY) {
    uint64_t v = version();
    // A raster is reused only at the same version and exactly the same scales, and -1 below
    // selects the whole scene.
    if (v == rasterVersion_ && scaleX == raster_.scaleX && scaleY == raster_.scaleY) return raster_;
    rasterVersion_ = v;
    rasterInto(raster_, scene_.bounds(), scaleX, scaleY, -1);
    return raster_;
}

const GraphicsRaster& Graphics::rasterizeSegment(size_t segment, double scaleX, double scaleY) {
    static const GraphicsRaster none;
    // Tile commands split the scene, so n commands give n + 1 segments. An index past them gets an
    // empty static raster.
    const size_t count = scene_.tileCommands().size() + 1;
    if (segment >= count) return none;
    segments_.resize(count);  // growing keeps the others where they are
    SegmentRaster& s = segments_[segment];
    const uint64_t v = version();
    if (v == s.version && scaleX == s.raster.scaleX && scaleY == s.raster.scaleY) return s.raster;
    s.version = v;
    rasterInto(s.raster, scene_.segmentBounds(segment), scaleX, scaleY, int(segment));
    return s.raster;
}

void Graphics::rasterInto(GraphicsRaster& out, const LocalBounds& b, double scaleX, double scaleY, int segment) {
    out.scaleX = scaleX;
    out.scaleY = scaleY;
    // Non-finite or non-positive scales, or empty bounds, leave a zero-size surface at origin 0.
    bool usable = std::isfinite(scaleX) && std::isfinite(scaleY) && scaleX > 0 && scaleY > 0 && !b.empty;
    if (!usable) {
        out.surface.resize(0, 0);
        out.originX = out.originY = 0;
        return;
    }
    // One spare pixel on each side for anti-aliased edges, and room for strokes that keep their
    // width on screen however small the scale.
    double pad = 1 + std::ceil(scene_.devicePadding());
    // With b.x = 0, width 10, scale 2 and no device padding, pad is 1, so left is −1 and right is
    // 21: 22 pixels.
    double left = std::floor(b.x * scaleX) - pad, top = std::floor(b.y * scaleY) - pad;
    double right = std::ceil((b.x + b.width) * scaleX) + pad, bottom = std::ceil((b.y + b.height) * scaleY) + pad;
    // Sides are clamped to 0 to kMaxRasterSide, and origins to ±1e9, so the int conversions stay
    // in range.
    auto side = [](double from, double to) { return int(std::clamp(to - from, 0.0, double(kMaxRasterSide))); };
    out.originX = int(std::clamp(left, -1e9, 1e9));
    out.originY = int(std::clamp(top, -1e9, 1e9));
    out.surface.resize(side(left, right), side(top, bottom));
    if (out.surface.empty()) return;
    ++rasterCount_;
    gRasterizations.fetch_add(1, std::memory_order_relaxed);
    CairoCanvas canvas(out.surface);
    // The translate comes before the scale, so a local point maps to pixel local × scale − origin.
    cairo_translate(canvas.cr(), -out.originX, -out.originY);
    cairo_scale(canvas.cr(), scaleX, scaleY);
    if (segment < 0) scene_.render(canvas.cr(), scaleX, scaleY);
    else scene_.renderSegment(canvas.cr(), scaleX, scaleY, size_t(segment));
}

}  // namespace nme

// Registration.
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Adapts a member taking raw rt::Args to the binder's form, returning an empty value.
template <void (Graphics::*M)(rt::Args)>
static rt::Dynamic argsCall(Graphics& g, rt::Args a) {
    (g.*M)(a);
    return {};
}

RT_REGISTER(Graphics, "nme.display.Graphics", [](rt::ClassBuilder<Graphics>& b) {
    b.constructor<>()
        .threadUse(rt::ThreadUse::MainThread)
        .method<&Graphics::clear>("clear")
        .method(
            "lineStyle(thickness: Float = NaN, color: Int = 0, alpha: Float = 1, pixelHinting: Bool = false, "
            "scaleMode: String = \"normal\", caps: String = \"round\", joints: String = \"round\", miterLimit: Float = "
            "3)",
            8, &argsCall<&Graphics::lineStyle>)
        .method(
            "lineGradientStyle(type: String, colors: Array, alphas: Array, ratios: Array, matrix: nme.geom.Matrix = "
            "nil, spreadMethod: String = \"pad\", interpolationMethod: String = \"rgb\", focalPointRatio: Float = 0)",
            8, &argsCall<&Graphics::lineGradientStyle>)
        .method(
            "lineBitmapStyle(bitmap: nme.display.BitmapData, matrix: nme.geom.Matrix = nil, repeat: Bool = true, "
            "smooth: Bool = false)",
            4, &argsCall<&Graphics::lineBitmapStyle>)
        .method("beginFill(color: Int = 0, alpha: Float = 1)", 2,
                [](Graphics& g, rt::Args a) -> rt::Dynamic {
                    // A null color goes to colorValue as an empty value instead of through
                    // numericArg.
                    g.beginFill(colorValue(rt::arg(a, 0).isNull() ? rt::Dynamic() : numericArg(a, 0)), numberArg(a, 1));
                    return {};
                })
        .method(
            "beginGradientFill(type: String, colors: Array, alphas: Array, ratios: Array, matrix: nme.geom.Matrix = "
            "nil, spreadMethod: String = \"pad\", interpolationMethod: String = \"rgb\", focalPointRatio: Float = 0)",
            8, &argsCall<&Graphics::beginGradientFill>)
        .method(
            "beginBitmapFill(bitmap: nme.display.BitmapData, matrix: nme.geom.Matrix = nil, repeat: Bool = true, "
            "smooth: Bool = false)",
            4, &argsCall<&Graphics::beginBitmapFill>)
        .method<&Graphics::endFill>("endFill")
        .method<&Graphics::moveTo>("moveTo(x, y)", rt::required)
        .method<&Graphics::lineTo>("lineTo(x, y)", rt::required)
        .method<&Graphics::curveTo>("curveTo(controlX, controlY, anchorX, anchorY)", rt::required)
        .method<&Graphics::cubicCurveTo>("cubicCurveTo(controlX1, controlY1, controlX2, controlY2, anchorX, anchorY)",
                                         rt::required)
        .method<&Graphics::drawRect>("drawRect(x, y, width, height)", rt::required)
        .method(
            "drawRoundRect(x: Float, y: Float, width: Float, height: Float, ellipseWidth: Float = 0, ellipseHeight: "
            "Float = ellipseWidth)",
            6,
            [](Graphics& g, rt::Args a) -> rt::Dynamic {
                // ellipseHeight falls back to ellipseWidth, so drawRoundRect(0,0,10,10,4) rounds
                // with 4×4 corners.
                double ew = numberArg(a, 4);
                g.drawRoundRect(numberArg(a, 0, 0), numberArg(a, 1, 0), numberArg(a, 2, 0), numberArg(a, 3, 0), ew,
                                numberArg(a, 5, ew));
                return {};
            })
        .method<&Graphics::drawRoundRectComplex>(
            "drawRoundRectComplex(x, y, width, height, topLeftRadius, topRightRadius, bottomLeftRadius, "
            "bottomRightRadius)")
        .method<&Graphics::drawCircle>("drawCircle(x, y, radius)", rt::required)
        .method<&Graphics::drawEllipse>("drawEllipse(x, y, width, height)", rt::required)
        .method("drawPath(commands: Array, data: Array, winding: String = \"evenOdd\")", 3,
                [](Graphics& g, rt::Args a) -> rt::Dynamic {
                    auto commands = rt::memberArg<rt::Ref<rt::Array>>(a, 0);
                    auto data = rt::memberArg<rt::Ref<rt::Array>>(a, 1);
                    g.drawPath(commands, data, textArg(a, 2));
                    return {};
                })
        .method<&Graphics::drawTriangles>("drawTriangles(vertices, indices, uvtData, culling)")
        .method(
            "drawTiles(sheet: nme.display.Tilesheet, data: Array, smooth: Bool = false, flags: Int = 0, count: Int = "
            "-1)",
            5,
            [](Graphics& g, rt::Args a) -> rt::Dynamic {
                // The sheet may come through as null, and drawTiles then does nothing.
                g.drawTiles(rt::memberArg<Tilesheet*>(a, 0), rt::memberArg<rt::Ref<rt::Array>>(a, 1), boolArg(a, 2),
                            intArg(a, 3), intArg(a, 4));
                return {};
            })
        .method<&Graphics::copyFrom>("copyFrom(sourceGraphics)")
        .method<&Graphics::drawGraphicsData>("drawGraphicsData(graphicsData)");
});

}  // namespace nme
