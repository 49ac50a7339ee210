/*
 * Declares the blur filter: horizontal and vertical blur amounts in pixels, and a quality used as
 * the number of box passes. clone copies all three fields.
 */
#pragma once
#include "kit/filters/BitmapFilter.hpp"

namespace nme {

class BlurFilter : public BitmapFilter {
    RT_CLASS(BlurFilter)
public:
    BlurFilter(double blurX = 4, double blurY = 4, int quality = 1) : blurX(blurX), blurY(blurY), quality(quality) {}
    FilterOutput apply(const Surface& source) const override;
    Margins margins() const override;
    rt::Ref<BitmapFilter> clone() const override { return rt::make<BlurFilter>(*this); }

    double blurX, blurY;
    int quality;
};

}  // namespace nme
