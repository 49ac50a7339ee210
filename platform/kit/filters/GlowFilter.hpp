#pragma once
#include "kit/filters/DropShadowFilter.hpp"

namespace nme {

class GlowFilter : public BitmapFilter {
    RT_CLASS(GlowFilter)
public:
    FilterOutput apply(const Surface& source) const override { return asShadow().apply(source); }
    Margins margins() const override { return asShadow().margins(); }
    rt::Ref<BitmapFilter> clone() const override { return rt::make<GlowFilter>(*this); }

    int color = 0xFF0000;
    double alpha = 1, blurX = 6, blurY = 6, strength = 2;
    int quality = 1;
    bool inner = false, knockout = false;

private:
    // A glow is a shadow that stays under the object.
    DropShadowFilter asShadow() const;
};

}  // namespace nme
