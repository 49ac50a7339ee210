#pragma once
// format.gfx.BitmapFill: the bitmap fill record handed to Gfx.beginBitmapFill.
#include "runtime/core/Class.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/geom/Matrix.hpp"

namespace kestrin::svg::gfx {

class BitmapFill : public rt::Object {
    RT_CLASS(BitmapFill)
public:
    rt::Ref<nme::BitmapData> bitmapData;
    rt::Ref<nme::Matrix> matrix = rt::make<nme::Matrix>();
    bool repeat = true;
    bool smooth = false;

    double get_alpha() const { return alpha_; }
    // Below 1, the alpha is multiplied into the bitmap's pixels, so it stays with the bitmap.
    double set_alpha(double value);

private:
    double alpha_ = 1.0;
};

}  // namespace kestrin::svg::gfx
