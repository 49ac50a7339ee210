/*
 * Implements the colour matrix filter, which keeps the image size and recolours every pixel with a
 * 20-number matrix. The matrix is exposed to scripts as an array.
 */
#include "kit/filters/ColorMatrixFilter.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Each row has 1 on its own channel and a zero offset, so pixels come out unchanged.
static constexpr std::array<double, 20> kIdentity = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

ColorMatrixFilter::ColorMatrixFilter() : matrix(kIdentity) {}

FilterOutput ColorMatrixFilter::apply(const Surface& source) const {
    // A colour change moves no pixel, so the copy keeps the source size and zero offsets.
    FilterOutput out{source, 0, 0};
    applyColorMatrix(out.surface, matrix);
    return out;
}

rt::Ref<rt::Array> ColorMatrixFilter::get_matrix() const {
    auto a = rt::make<rt::Array>();
    // Returns a fresh array on each read, so changing it does not affect the filter until it is
    // assigned back.
    for (double v : matrix) a->push(v);
    return a;
}

void ColorMatrixFilter::set_matrix(const rt::Ref<rt::Array>& values) {
    // Resetting first means a null or short array leaves the identity values in the places it does
    // not cover.
    matrix = kIdentity;
    if (!values) return;
    for (size_t i = 0; i < matrix.size() && i < values->length(); ++i) matrix[i] = values->get(int64_t(i)).asFloat();
}

RT_REGISTER(ColorMatrixFilter, "nme.filters.ColorMatrixFilter", [](rt::ClassBuilder<ColorMatrixFilter>& b) {
    b.extends<BitmapFilter>()
        .constructor("matrix: Array<Float> = nil",
                     [](rt::Args a) -> rt::Dynamic {
                         auto f = rt::make<ColorMatrixFilter>();
                         // Goes through set_matrix, so the constructor pads short input the same
                         // way.
                         f->set_matrix(rt::lenientArg<rt::Ref<rt::Array>>(a, 0));
                         return rt::Dynamic(f);
                     })
        .property<&ColorMatrixFilter::get_matrix, &ColorMatrixFilter::set_matrix>("matrix");
});

}  // namespace nme
