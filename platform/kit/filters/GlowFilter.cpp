/*
 * Implements the glow filter by turning its fields into a DropShadowFilter at distance 0 whenever
 * it is applied or measured. It also registers its eight script fields with glow defaults such as
 * a red colour, blur 6 and strength 2.
 */
#include "kit/filters/GlowFilter.hpp"

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

DropShadowFilter GlowFilter::asShadow() const {
    // Built fresh on each call, so field changes take effect at once. With distance 0 the offset
    // is zero and the angle has no effect. hideObject stays false, so an outer glow is drawn under
    // the source.
    DropShadowFilter s;
    s.distance = 0;
    s.color = color;
    s.alpha = alpha;
    s.blurX = blurX;
    s.blurY = blurY;
    s.strength = strength;
    s.quality = quality;
    s.inner = inner;
    s.knockout = knockout;
    return s;
}

RT_REGISTER(GlowFilter, "nme.filters.GlowFilter", [](rt::ClassBuilder<GlowFilter>& b) {
    b.extends<BitmapFilter>()
        .constructor(
            "color: Int = 0xFF0000, alpha: Float = 1, blurX: Float = 6, blurY: Float = 6, "
            "strength: Float = 2, quality: Int = 1, inner: Bool = false, knockout: Bool = false",
            [](rt::Args a) -> rt::Dynamic {
                // Sets each field from its argument by position 0 to 7, in the order of the
                // signature string.
                auto f = rt::make<GlowFilter>();
                f->color = intArg(a, 0);
                f->alpha = numberArg(a, 1);
                f->blurX = numberArg(a, 2);
                f->blurY = numberArg(a, 3);
                f->strength = numberArg(a, 4);
                f->quality = intArg(a, 5);
                f->inner = boolArg(a, 6);
                f->knockout = boolArg(a, 7);
                return rt::Dynamic(f);
            })
        .field<&GlowFilter::color>("color")
        .field<&GlowFilter::alpha>("alpha")
        .field<&GlowFilter::blurX>("blurX")
        .field<&GlowFilter::blurY>("blurY")
        .field<&GlowFilter::strength>("strength")
        .field<&GlowFilter::quality>("quality")
        .field<&GlowFilter::inner>("inner")
        .field<&GlowFilter::knockout>("knockout");
});

}  // namespace nme
