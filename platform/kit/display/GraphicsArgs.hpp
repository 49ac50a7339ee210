#pragma once
// Turning script arguments of the drawing API into vector styles: colours, the style names of
// CapsStyle, JointStyle, LineScaleMode, GradientType, SpreadMethod, InterpolationMethod and
// TriangleCulling (given as their text constants or as enumeration values), gradients and
// bitmap paints. Shared by Graphics and the Graphics* data classes.
#include "kit/raster/VectorStyle.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"

namespace nme {

// A colour as 0xRRGGBB (numbers beyond 32 bits and floats keep their low bits).
uint32_t colorValue(const rt::Dynamic& v);
// "linearRGB", LINEAR_RGB and "linear_rgb" all give "linearrgb"; null gives "".
std::string styleKey(const rt::Dynamic& v);

// Unknown texts and values give the round ends and corners.
CapsStyle capsFrom(const rt::Dynamic& v);
JointStyle jointsFrom(const rt::Dynamic& v);
StrokeScale scaleModeFrom(const rt::Dynamic& v);
Culling cullingFrom(const rt::Dynamic& v);

std::vector<double> numberList(const rt::Dynamic& v);
std::vector<int> intList(const rt::Dynamic& v);
geom::Affine matrixOr(const rt::Dynamic& v, const geom::Affine& dflt);

// type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio.
Paint gradientPaint(rt::Args a);
// bitmap, matrix, repeat (default true), smooth (default false).
Paint bitmapPaint(rt::Args a);
// thickness, color, alpha, pixelHinting, scaleMode, caps, joints, miterLimit; inactive without
// a thickness.
LineStyle lineStyleFrom(rt::Args a);

}  // namespace nme
