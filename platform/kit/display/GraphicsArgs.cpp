/*
 * Converts loosely typed script values into vector styles. Style names become lowercase keys
 * without underscores, which are compared against fixed texts; arrays become number or int
 * vectors; Matrix objects become affine transforms. gradientPaint, bitmapPaint and lineStyleFrom
 * read their arguments by position and fall back to defaults wherever a value is null or not
 * recognised.
 */
#include "kit/display/GraphicsArgs.hpp"

#include <cctype>
#include <cmath>

#include "kit/geom/Matrix.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Class.hpp"

namespace nme {

// Floats are truncated toward zero through int64 before the mask, so -1.0 gives 0xFFFFFF and
// 16777217.9 gives 1. NaN and infinities give 0 rather than going through an undefined conversion.
uint32_t colorValue(const rt::Dynamic& v) {
    if (v.isFloat()) {
        double f = v.asFloat();
        return std::isfinite(f) ? uint32_t(int64_t(f)) & 0xFFFFFF : 0;
    }
    return uint32_t(v.asInt64()) & 0xFFFFFF;
}

// An enumeration value gives its name and a string gives its text; any other value leaves raw
// empty, so the result is "" and each ...From function below falls to its default. The cast to
// unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string styleKey(const rt::Dynamic& v) {
    std::string raw;
    if (auto* e = v.as<rt::EnumValue>()) raw = std::string(e->name().view());
    else if (v.isString()) raw = std::string(v.rawString().view());
    std::string out;
    for (char ch : raw)
        if (ch != '_') out.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
    return out;
}

CapsStyle capsFrom(const rt::Dynamic& v) {
    std::string k = styleKey(v);
    return k == "none" ? CapsStyle::None : k == "square" ? CapsStyle::Square : CapsStyle::Round;
}

JointStyle jointsFrom(const rt::Dynamic& v) {
    std::string k = styleKey(v);
    return k == "miter" ? JointStyle::Miter : k == "bevel" ? JointStyle::Bevel : JointStyle::Round;
}

// Unknown or empty keys give Normal.
StrokeScale scaleModeFrom(const rt::Dynamic& v) {
    std::string k = styleKey(v);
    return k == "none"         ? StrokeScale::None
           : k == "horizontal" ? StrokeScale::Horizontal
           : k == "vertical"   ? StrokeScale::Vertical
                               : StrokeScale::Normal;
}

// Unknown or empty keys give no culling.
Culling cullingFrom(const rt::Dynamic& v) {
    std::string k = styleKey(v);
    return k == "positive" ? Culling::Positive : k == "negative" ? Culling::Negative : Culling::None;
}

// A value that is not an array gives an empty list; each item is converted with asFloat, whatever
// its own type.
std::vector<double> numberList(const rt::Dynamic& v) {
    std::vector<double> out;
    if (auto* a = v.as<rt::Array>()) {
        out.reserve(a->length());
        for (const auto& item : a->items()) out.push_back(item.asFloat());
    }
    return out;
}

std::vector<int> intList(const rt::Dynamic& v) {
    std::vector<int> out;
    if (auto* a = v.as<rt::Array>()) {
        out.reserve(a->length());
        for (const auto& item : a->items()) out.push_back(item.asInt());
    }
    return out;
}

// Only a Matrix object is used; null or any other type gives dflt.
geom::Affine matrixOr(const rt::Dynamic& v, const geom::Affine& dflt) {
    if (auto* m = v.as<Matrix>()) return m->affine();
    return dflt;
}

Paint gradientPaint(rt::Args a) {
    Paint p;
    p.kind = Paint::Kind::Gradient;
    Gradient& g = p.gradient;
    // Only the key "radial" makes the gradient radial; any other type, including null, draws a
    // linear gradient.
    g.radial = styleKey(rt::arg(a, 0)) == "radial";
    if (auto* colors = rt::arg(a, 1).as<rt::Array>())
        for (const auto& c : colors->items()) g.colors.push_back(colorValue(c));
    g.alphas = numberList(rt::arg(a, 2));
    g.ratios = numberList(rt::arg(a, 3));
    g.matrix = matrixOr(rt::arg(a, 4), geom::Affine{});
    std::string spread = styleKey(rt::arg(a, 5));
    // Unknown spread names pad.
    g.spread = spread == "reflect" ? SpreadMode::Reflect : spread == "repeat" ? SpreadMode::Repeat : SpreadMode::Pad;
    // Only "linearRGB" (or LINEAR_RGB) switches interpolation; anything else keeps RGB.
    g.linearRGB = styleKey(rt::arg(a, 6)) == "linearrgb";
    g.focalPointRatio = numberArg(a, 7, 0);
    return p;
}

Paint bitmapPaint(rt::Args a) {
    Paint p;
    p.kind = Paint::Kind::Bitmap;
    p.bitmap.source = rt::Ref<ImageSource>(rt::arg(a, 0).as<ImageSource>());
    p.bitmap.matrix = matrixOr(rt::arg(a, 1), geom::Affine{});
    p.bitmap.repeat = boolArg(a, 2, true);
    p.bitmap.smooth = boolArg(a, 3, false);
    // Without an image source the paint falls back to None, so a missing bitmap draws nothing
    // rather than a bitmap paint with no image.
    if (!p.bitmap.source) p.kind = Paint::Kind::None;
    return p;
}

LineStyle lineStyleFrom(rt::Args a) {
    LineStyle s;
    const rt::Dynamic& thickness = rt::arg(a, 0);
    // A null or non-finite thickness leaves the style inactive and ignores every other argument; a
    // negative one is clamped, so -2 gives 0.
    s.active = !thickness.isNull() && std::isfinite(thickness.asFloat());
    if (!s.active) return s;
    s.thickness = std::max(0.0, thickness.asFloat());
    s.paint = Paint::solid(colorValue(rt::arg(a, 1)), numberArg(a, 2, 1));
    s.pixelHinting = boolArg(a, 3, false);
    s.scaleMode = scaleModeFrom(rt::arg(a, 4));
    s.caps = capsFrom(rt::arg(a, 5));
    s.joints = jointsFrom(rt::arg(a, 6));
    s.miterLimit = numberArg(a, 7, 3);
    return s;
}

}  // namespace nme
