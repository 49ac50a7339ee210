/*
 * Forwards each drawing call to the kit Graphics held in `graphics`. Records are unpacked into the
 * kit's argument lists, and enumeration indices become names through the DrawEnums tables, so
 * kNoValue arrives as null. Bitmap paint from a fill or a stroke goes through BitmapFill::faded.
 * An image is drawn as a bitmap fill over its transformed outline. Calls not overridden here keep
 * Gfx's do-nothing defaults.
 */
#include "svg/gfx/GfxGraphics.hpp"

#include <array>
#include <cmath>

#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

namespace {
// Copies each value into a new script array, in order.
template <class T>
rt::Ref<rt::Array> arrayOf(const std::vector<T>& values) {
    auto out = rt::makeArray();
    out->items().reserve(values.size());
    for (T v : values) out->push(rt::Dynamic(v));
    return out;
}

// The kit takes a gradient as these eight arguments, for fills and strokes alike.
std::array<rt::Dynamic, 8> gradientArgs(const Gradient& g) {
    // The kit fixes this order: type, colours, alphas, ratios, matrix, spread, interpolation,
    // focus.
    return {gradientTypes.nameOf(g.type),
            rt::Dynamic(arrayOf(g.colors)),
            rt::Dynamic(arrayOf(g.alphas)),
            rt::Dynamic(arrayOf(g.ratios)),
            rt::Dynamic(g.matrix),
            spreadMethods.nameOf(g.spread),
            interpolationMethods.nameOf(g.interp),
            rt::Dynamic(g.focus)};
}
}  // namespace

void GfxGraphics::beginGradientFill(const Gradient& g) {
    const auto args = gradientArgs(g);
    graphics->beginGradientFill(rt::Args(args.data(), args.size()));
}

// Arguments go bitmap, matrix, repeat, smooth.
void GfxGraphics::beginBitmapFill(const BitmapFill& fill) {
    // faded() only caches; the record stays the same fill for every caller.
    const rt::Dynamic args[] = {rt::Dynamic(const_cast<BitmapFill&>(fill).faded()), rt::Dynamic(fill.matrix),
                                rt::Dynamic(fill.repeat), rt::Dynamic(fill.smooth)};
    graphics->beginBitmapFill(rt::Args(args));
}

// The cast keeps the bits, so -1 arrives as 0xFFFFFFFF.
void GfxGraphics::beginFill(int color, double alpha) { graphics->beginFill(uint32_t(color), alpha); }
void GfxGraphics::endFill() { graphics->endFill(); }

void GfxGraphics::fillRule(bool evenOdd) {
    // The kit takes a fill's winding with a path; an empty one sets it for the fill just begun.
    graphics->drawPath(rt::makeArray(), rt::makeArray(), rt::String(evenOdd ? "evenOdd" : "nonZero"));
}

// The eight arguments in the order the kit's lineStyle takes them, with the enumeration fields as
// names.
void GfxGraphics::lineStyle(const LineStyle& s) {
    const rt::Dynamic args[] = {
        rt::Dynamic(s.thickness),         rt::Dynamic(s.color),           rt::Dynamic(s.alpha),
        rt::Dynamic(s.pixelHinting),      scaleModes.nameOf(s.scaleMode), capsStyles.nameOf(s.capsStyle),
        jointStyles.nameOf(s.jointStyle), rt::Dynamic(s.miterLimit)};
    graphics->lineStyle(rt::Args(args));
}

void GfxGraphics::lineBitmapStyle(const LineStyle& style, const BitmapFill& fill) {
    // The plain style goes first to set thickness, caps and joints; the bitmap call then sets the
    // stroke's paint.
    lineStyle(style);
    const rt::Dynamic args[] = {rt::Dynamic(const_cast<BitmapFill&>(fill).faded()), rt::Dynamic(fill.matrix),
                                rt::Dynamic(fill.repeat), rt::Dynamic(fill.smooth)};
    graphics->lineBitmapStyle(rt::Args(args));
}

void GfxGraphics::lineGradientStyle(const LineStyle& style, const Gradient& gradient) {
    lineStyle(style);
    const auto args = gradientArgs(gradient);
    graphics->lineGradientStyle(rt::Args(args.data(), args.size()));
}

// The pen's linear part, with no translation.
void GfxGraphics::linePen(double a, double b, double c, double d) { graphics->linePen({a, b, c, d, 0, 0}); }

// Called with no arguments, to end the line style.
void GfxGraphics::endLineStyle() { graphics->lineStyle(rt::Args()); }
void GfxGraphics::lineDash(const std::vector<double>& dashes, double offset) { graphics->lineDash(dashes, offset); }
void GfxGraphics::beginLayer(double alpha, const std::vector<nme::ClipShape>& clip) {
    graphics->beginLayer(alpha, clip);
}

// Full alpha and no clip, so only the blend mode shapes the layer.
void GfxGraphics::beginBlendLayer(nme::LayerMix blend) { graphics->beginLayer(1, {}, blend); }
void GfxGraphics::endLayer() { graphics->endLayer(); }
void GfxGraphics::moveTo(double x, double y) { graphics->moveTo(x, y); }
void GfxGraphics::reservePath(size_t calls, size_t numbers) { graphics->reservePath(calls, numbers); }
void GfxGraphics::lineTo(double x, double y) { graphics->lineTo(x, y); }
void GfxGraphics::curveTo(double cx, double cy, double x, double y) { graphics->curveTo(cx, cy, x, y); }
void GfxGraphics::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    graphics->cubicCurveTo(c1x, c1y, c2x, c2y, x, y);
}
void GfxGraphics::closePath() { graphics->closePath(); }

void GfxGraphics::renderImage(const Image& image) {
    const nme::Matrix& m = *image.get_matrix();
    rt::Ref<nme::BitmapData> b = image.bitmapData;
    // A missing bitmap, or an alpha of zero, below zero or NaN, draws nothing.
    if (!b || !(image.alpha > 0)) return;
    if (image.alpha < 1) {
        // A temporary fill makes the faded copy; its cache dies with it, so each call fades the
        // bitmap again.
        BitmapFill fade;
        fade.bitmapData = b;
        fade.set_alpha(image.alpha);
        b = fade.faded();
    }
    // Arguments go bitmap, matrix, repeat (off), smooth.
    const rt::Dynamic args[] = {rt::Dynamic(b), rt::Dynamic(image.get_matrix()), rt::Dynamic(false),
                                rt::Dynamic(image.get_smooth())};
    graphics->beginBitmapFill(rt::Args(args));
    // The bitmap's own outline through the matrix, so turned and skewed images show whole.
    const double w = b->get_width(), h = b->get_height();
    const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        // Each corner goes through the matrix: with a=2, d=2, tx=5 and b=c=ty=0, corner (10,0)
        // lands at (25,5).
        double x = m.a * corners[i][0] + m.c * corners[i][1] + m.tx,
               y = m.b * corners[i][0] + m.d * corners[i][1] + m.ty;
        if (i == 0) graphics->moveTo(x, y);
        else graphics->lineTo(x, y);
    }
    // endFill closes the four-corner outline and paints it.
    graphics->endFill();
}

RT_REGISTER(GfxGraphics, "format.gfx.GfxGraphics", [](rt::ClassBuilder<GfxGraphics>& b) {
    // Scripts construct it from a kit Graphics, and `graphics` is exposed to them as a field.
    b.extends<Gfx>().constructor<rt::Ref<nme::Graphics>>().field<&GfxGraphics::graphics>("graphics");
});

}  // namespace kestrin::svg::gfx
