#pragma once
// format.svg.FillType: the fill of a shape or text: a gradient, a solid colour, a pattern or none.
#include "runtime/core/Dynamic.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Gradient.hpp"

namespace kestrin::svg {

struct FillType {
    enum Kind { FillGrad, FillSolid, BitmapFill, FillNone };

    Kind kind = FillNone;
    int color = 0;  // FillSolid: 0xRRGGBB
    rt::Ref<gfx::Gradient> gradient;  // FillGrad
    rt::Ref<gfx::BitmapFill> pattern;  // BitmapFill

    static FillType grad(rt::Ref<gfx::Gradient> g) { return {FillGrad, 0, std::move(g), nullptr}; }
    static FillType solid(int c) { return {FillSolid, c, nullptr, nullptr}; }
    static FillType bitmap(rt::Ref<gfx::BitmapFill> p) { return {BitmapFill, 0, nullptr, std::move(p)}; }
    static FillType none() { return {}; }

    // The value as scripts see it, a value of the enumeration format.svg.FillType.
    rt::Dynamic toDynamic() const;
    // A fill a script gives: a value of that enumeration, a colour number (a solid fill), a
    // gradient or a pattern; anything else is no fill.
    static FillType fromDynamic(const rt::Dynamic& v);
};

}  // namespace kestrin::svg
