/*
 * Implements the box-blur filter and registers it for scripts. margins reports how far the blur
 * spreads, and apply pads the source by that much and blurs the padded copy in place.
 */
#include "kit/filters/BlurFilter.hpp"

#include <algorithm>

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Quality is the number of box passes; 0 leaves the image sharp.
static int passes(int quality) { return std::clamp(quality, 0, 15); }

Margins BlurFilter::margins() const {
    // Each pass spreads a pixel by one box radius, so the reach is radius times passes. blurX 4
    // gives radius 2, and with quality 3 the margin is 6 pixels on each side.
    int mx = blurRadius(blurX) * passes(quality), my = blurRadius(blurY) * passes(quality);
    return {mx, my, mx, my};
}

FilterOutput BlurFilter::apply(const Surface& source) const {
    Margins m = margins();
    // The negative offsets put the output's origin left of and above the source by the margins.
    FilterOutput out{padded(source, m), -m.left, -m.top};
    boxBlur(out.surface, blurRadius(blurX), blurRadius(blurY), passes(quality));
    return out;
}

RT_REGISTER(BlurFilter, "nme.filters.BlurFilter", [](rt::ClassBuilder<BlurFilter>& b) {
    b.extends<BitmapFilter>()
        .constructor("blurX: Float = 4, blurY: Float = 4, quality: Int = 1",
                     [](rt::Args a) -> rt::Dynamic {
                         return rt::Dynamic(rt::make<BlurFilter>(numberArg(a, 0), numberArg(a, 1), intArg(a, 2)));
                     })
        .field<&BlurFilter::blurX>("blurX")
        .field<&BlurFilter::blurY>("blurY")
        .field<&BlurFilter::quality>("quality");
});

}  // namespace nme
