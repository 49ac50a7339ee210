#pragma once
#include "kit/filters/BitmapFilter.hpp"

namespace nme {

// Also the base of GlowFilter, which is a shadow at distance 0.
class DropShadowFilter : public BitmapFilter {
    RT_CLASS(DropShadowFilter)
public:
    FilterOutput apply(const Surface& source) const override;
    Margins margins() const override;
    rt::Ref<BitmapFilter> clone() const override { return rt::make<DropShadowFilter>(*this); }

    double distance = 4, angle = 45;  // angle in degrees
    int color = 0;
    double alpha = 1, blurX = 4, blurY = 4, strength = 1;
    int quality = 1;
    bool inner = false, knockout = false, hideObject = false;
};

}  // namespace nme
