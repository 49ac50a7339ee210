#pragma once
// Plain descriptions of what a vector scene paints with: transforms, fills, gradients, bitmap
// paints and line styles. No reflection here; the display classes translate into these.
#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/ImageSource.hpp"

namespace nme {

using Affine = geom::Affine;

enum class SpreadMode : uint8_t { Pad, Reflect, Repeat };
// The ends and the corners of stroked lines, in the order of the script enumerations
// nme.display.CapsStyle and nme.display.JointStyle, which convert to them by index.
enum class CapsStyle : uint8_t { Round, None, Square };
enum class JointStyle : uint8_t { Round, Miter, Bevel };
enum class StrokeScale : uint8_t { Normal, None, Horizontal, Vertical };
enum class FillRule : uint8_t { EvenOdd, NonZero };
enum class Culling : uint8_t { None, Positive, Negative };
// How a layer's picture mixes with what lies under it: the separable and non-separable blend
// modes of compositing, Normal laying it over.
enum class LayerMix : uint8_t {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity
};

// Gradients live in a box from -819.2 to 819.2 along x (radial: that radius), placed by `matrix`.
struct Gradient {
    static constexpr double kHalfSize = 819.2;
    bool radial = false;
    std::vector<uint32_t> colors;  // 0xRRGGBB
    std::vector<double> alphas;  // 0..1
    std::vector<double> ratios;  // 0..255
    Affine matrix;
    SpreadMode spread = SpreadMode::Pad;
    bool linearRGB = false;
    double focalPointRatio = 0;  // -1..1 along the radial gradient's x axis
};

struct BitmapPaint {
    rt::Ref<ImageSource> source;
    Affine matrix;
    bool repeat = true;
    bool smooth = false;
};

struct Paint {
    enum class Kind : uint8_t { None, Solid, Gradient, Bitmap };
    Kind kind = Kind::None;
    uint32_t color = 0;  // 0xRRGGBB
    double alpha = 1;
    Gradient gradient;
    BitmapPaint bitmap;

    static Paint solid(uint32_t rgb, double alpha);
    bool active() const { return kind != Kind::None; }
};

struct LineStyle {
    bool active = false;  // false: segments are drawn without a stroke
    double thickness = 0;  // 0: a hairline, one device pixel wide
    Paint paint;
    bool pixelHinting = false;
    StrokeScale scaleMode = StrokeScale::Normal;
    CapsStyle caps = CapsStyle::Round;
    JointStyle joints = JointStyle::Round;
    double miterLimit = 3;
    std::vector<double> dashes;  // on and off lengths in turn; empty: solid
    double dashOffset = 0;
    // The space the thickness and dashes are measured in, mapped into the path's (its linear
    // part): a round pen by default; a stretched one strokes as a stretched drawing would.
    Affine pen;
};

}  // namespace nme
