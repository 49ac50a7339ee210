#pragma once
// format.gfx.Image: a bitmap placed by a matrix, handed to Gfx.renderImage.
#include "runtime/core/Class.hpp"
#include "svg/gfx/Affine.hpp"

namespace kestrin::svg::gfx {

class Image : public rt::Object {
    RT_CLASS(Image)
public:
    // The translation is rounded to whole target units, so images sit on the pixel grid.
    explicit Image(const Affine& matrix, bool smooth = true);

    rt::Ref<rt::Object> bitmapData;  // set by the creator before the record is passed on

    const Affine& get_matrix() const { return matrix_; }
    bool get_smooth() const { return smooth_; }

private:
    Affine matrix_;
    bool smooth_;
};

}  // namespace kestrin::svg::gfx
