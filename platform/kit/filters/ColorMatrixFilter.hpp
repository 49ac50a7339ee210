#pragma once
#include <array>

#include "kit/filters/BitmapFilter.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

// A 4x5 matrix over straight RGBA, row by row (R, G, B, A), each row ending in an offset.
class ColorMatrixFilter : public BitmapFilter {
    RT_CLASS(ColorMatrixFilter)
public:
    ColorMatrixFilter();
    FilterOutput apply(const Surface& source) const override;
    rt::Ref<BitmapFilter> clone() const override { return rt::make<ColorMatrixFilter>(*this); }

    // Fewer than 20 numbers keep the identity for the rest; more are ignored.
    rt::Ref<rt::Array> get_matrix() const;
    void set_matrix(const rt::Ref<rt::Array>& values);
    std::array<double, 20> matrix;
};

}  // namespace nme
