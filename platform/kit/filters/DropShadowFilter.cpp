/*
 * Implements the drop shadow filter and registers its eleven script fields. Both margins and apply
 * turn distance and angle into a pixel offset (dx, dy) and clamp quality to 0..15. This makes the
 * canvas that apply pads match what margins reports. apply then builds a shadow layer from the
 * padded source and composes the two.
 */
#include "kit/filters/DropShadowFilter.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

static constexpr double kPi = 3.14159265358979323846;

Margins DropShadowFilter::margins() const {
    // An inner shadow stays inside the object's shape, so it needs no room beyond it.
    if (inner) return {};
    int passes = std::clamp(quality, 0, 15);
    int mx = blurRadius(blurX) * passes, my = blurRadius(blurY) * passes;
    double dx = distance * std::cos(angle * kPi / 180), dy = distance * std::sin(angle * kPi / 180);
    // With the defaults (distance 4, angle 45, blur 4, quality 1), dx = dy ≈ 2.83, rounded up to
    // 3, and the blur reach is 2. That gives margins of left 2, top 2, right 5 and bottom 5. A
    // negative dx or dy moves the extra room to the left or top instead.
    int ox = int(std::ceil(std::abs(dx))), oy = int(std::ceil(std::abs(dy)));
    return {mx + (dx < 0 ? ox : 0), my + (dy < 0 ? oy : 0), mx + (dx > 0 ? ox : 0), my + (dy > 0 ? oy : 0)};
}

FilterOutput DropShadowFilter::apply(const Surface& source) const {
    Margins m = margins();
    Surface base = padded(source, m);
    double dx = distance * std::cos(angle * kPi / 180), dy = distance * std::sin(angle * kPi / 180);
    // shadowLayer rounds the offset to the nearest pixel, which never exceeds the rounded-up room
    // that margins reserved. The colour is masked to 24 bits because the shadow's alpha comes from
    // its own field.
    Surface shadow = shadowLayer(base, dx, dy, blurRadius(blurX), blurRadius(blurY), std::clamp(quality, 0, 15),
                                 strength, uint32_t(color) & 0xFFFFFF, alpha, inner);
    return {composeShadow(base, shadow, inner, knockout, hideObject), -m.left, -m.top};
}

RT_REGISTER(DropShadowFilter, "nme.filters.DropShadowFilter", [](rt::ClassBuilder<DropShadowFilter>& b) {
    b.extends<BitmapFilter>()
        .constructor(
            "distance: Float = 4, angle: Float = 45, color: Int = 0, alpha: Float = 1, blurX: Float = 4, blurY: Float "
            "= 4, "
            "strength: Float = 1, quality: Int = 1, inner: Bool = false, knockout: Bool = false, hideObject: Bool = "
            "false",
            [](rt::Args a) -> rt::Dynamic {
                // Starts from the field defaults, then sets every field from its argument by
                // position 0 to 10, in the order of the signature string.
                auto f = rt::make<DropShadowFilter>();
                f->distance = numberArg(a, 0);
                f->angle = numberArg(a, 1);
                f->color = intArg(a, 2);
                f->alpha = numberArg(a, 3);
                f->blurX = numberArg(a, 4);
                f->blurY = numberArg(a, 5);
                f->strength = numberArg(a, 6);
                f->quality = intArg(a, 7);
                f->inner = boolArg(a, 8);
                f->knockout = boolArg(a, 9);
                f->hideObject = boolArg(a, 10);
                return rt::Dynamic(f);
            })
        .field<&DropShadowFilter::distance>("distance")
        .field<&DropShadowFilter::angle>("angle")
        .field<&DropShadowFilter::color>("color")
        .field<&DropShadowFilter::alpha>("alpha")
        .field<&DropShadowFilter::blurX>("blurX")
        .field<&DropShadowFilter::blurY>("blurY")
        .field<&DropShadowFilter::strength>("strength")
        .field<&DropShadowFilter::quality>("quality")
        .field<&DropShadowFilter::inner>("inner")
        .field<&DropShadowFilter::knockout>("knockout")
        .field<&DropShadowFilter::hideObject>("hideObject");
});

}  // namespace nme
