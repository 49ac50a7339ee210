/*
 * Script class nme.geom.ColorTransform built on the plain ColorXform value. The registration
 * exposes the eight channel fields directly, and color and concat read and rewrite those same
 * inherited fields, so C++ callers and scripts share one state.
 */
#include "kit/geom/ColorTransform.hpp"

#include "kit/geom/Point.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

int ColorTransform::get_color() const {
    // Each offset is truncated, then masked to 8 bits, so 256.7 gives 0 and -1 gives 255.
    auto channel = [](double v) { return int(v) & 255; };
    return channel(redOffset) << 16 | channel(greenOffset) << 8 | channel(blueOffset);
}

void ColorTransform::set_color(int rgb) {
    // The alpha multiplier and offset keep their values. With rgb 0x336699 the offsets become 51,
    // 102 and 153.
    redMultiplier = greenMultiplier = blueMultiplier = 0;
    redOffset = (rgb >> 16) & 255;
    greenOffset = (rgb >> 8) & 255;
    blueOffset = rgb & 255;
}

// `second` is the inner transform. A red multiplier of 2 and offset of 10 here, over 0.5 and 20 in
// `second`, gives multiplier 1 and offset 10 + 20*2 = 50.
void ColorTransform::concat(const ColorTransform* second) { setXform(over(nonNull(second, "second").xform())); }

rt::String ColorTransform::toString() const {
    using rt::numberToString;
    return rt::String("(redMultiplier=") + numberToString(redMultiplier) +
           ", greenMultiplier=" + numberToString(greenMultiplier) +
           ", blueMultiplier=" + numberToString(blueMultiplier) +
           ", alphaMultiplier=" + numberToString(alphaMultiplier) + ", redOffset=" + numberToString(redOffset) +
           ", greenOffset=" + numberToString(greenOffset) + ", blueOffset=" + numberToString(blueOffset) +
           ", alphaOffset=" + numberToString(alphaOffset) + ")";
}

RT_REGISTER(ColorTransform, "nme.geom.ColorTransform", [](rt::ClassBuilder<ColorTransform>& b) {
    b.constructor(
         "redMultiplier: Float = 1, greenMultiplier: Float = 1, blueMultiplier: Float = 1, "
         "alphaMultiplier: Float = 1, redOffset: Float = 0, greenOffset: Float = 0, "
         "blueOffset: Float = 0, alphaOffset: Float = 0",
         [](rt::Args a) -> rt::Dynamic {
             // Arguments go by position in ColorXform's field order: the four multipliers, then
             // the four offsets.
             return rt::Dynamic(rt::make<ColorTransform>(
                 geom::ColorXform{numberArg(a, 0), numberArg(a, 1), numberArg(a, 2), numberArg(a, 3), numberArg(a, 4),
                                  numberArg(a, 5), numberArg(a, 6), numberArg(a, 7)}));
         })
        .field<&ColorTransform::redMultiplier>("redMultiplier")
        .field<&ColorTransform::greenMultiplier>("greenMultiplier")
        .field<&ColorTransform::blueMultiplier>("blueMultiplier")
        .field<&ColorTransform::alphaMultiplier>("alphaMultiplier")
        .field<&ColorTransform::redOffset>("redOffset")
        .field<&ColorTransform::greenOffset>("greenOffset")
        .field<&ColorTransform::blueOffset>("blueOffset")
        .field<&ColorTransform::alphaOffset>("alphaOffset")
        .property<&ColorTransform::get_color, &ColorTransform::set_color>("color")
        .method<&ColorTransform::concat>("concat(second)")
        .method<&ColorTransform::toString>("toString");
});

}  // namespace nme
