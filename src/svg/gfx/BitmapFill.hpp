#pragma once
// format.gfx.BitmapFill: the bitmap fill record handed to Gfx.beginBitmapFill.
#include "kit/display/BitmapData.hpp"
#include "kit/geom/Matrix.hpp"
#include "runtime/core/Class.hpp"

namespace kestrin::svg::gfx {

class BitmapFill : public rt::Object {
    RT_CLASS(BitmapFill)
public:
    rt::Ref<nme::BitmapData> bitmapData;
    rt::Ref<nme::Matrix> matrix = rt::make<nme::Matrix>();
    bool repeat = true;
    bool smooth = false;

    double get_alpha() const { return alpha_; }
    // Only stores the value: the source bitmap is shared (between paths and documents) and
    // never faded itself; drawing targets apply the alpha through faded().
    double set_alpha(double value);

    // The bitmap to paint with: bitmapData itself at full alpha, else a copy with the alpha
    // applied, kept until the source's pixels or the alpha change. Null without a bitmap.
    rt::Ref<nme::BitmapData> faded();

private:
    double alpha_ = 1.0;
    rt::Ref<nme::BitmapData> faded_;
    const nme::BitmapData* fadedFrom_ = nullptr;
    uint64_t fadedVersion_ = 0;
    double fadedAlpha_ = 1.0;
};

}  // namespace kestrin::svg::gfx
