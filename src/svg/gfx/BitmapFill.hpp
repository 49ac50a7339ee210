#pragma once
// format.gfx.BitmapFill: the bitmap fill record handed to Gfx.beginBitmapFill.
#include "runtime/core/Class.hpp"
#include "svg/gfx/Affine.hpp"

namespace kestrin::svg::gfx {

class BitmapFill : public rt::Object {
    RT_CLASS(BitmapFill)
public:
    rt::Ref<rt::Object> bitmapData;
    Affine matrix;
    bool repeat = true;
    bool smooth = false;

    double get_alpha() const { return alpha_; }
    double set_alpha(double value);

private:
    double alpha_ = 1.0;
};

}  // namespace kestrin::svg::gfx
