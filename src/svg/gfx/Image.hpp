#pragma once
// format.gfx.Image: a bitmap placed by a matrix, handed to Gfx.renderImage.
#include "kit/display/BitmapData.hpp"
#include "kit/geom/Matrix.hpp"
#include "runtime/core/Class.hpp"

namespace kestrin::svg::gfx {

class Image : public rt::Object {
    RT_CLASS(Image)
public:
    // The translation is rounded to whole target units, so images sit on the pixel grid.
    // A copy of the matrix; null counts as the identity.
    explicit Image(const nme::Matrix* matrix, bool smooth = true);

    rt::Ref<nme::BitmapData> bitmapData;  // set by the creator before the record is passed on
    double alpha = 1;  // how opaque the bitmap is drawn

    const rt::Ref<nme::Matrix>& get_matrix() const { return matrix_; }
    bool get_smooth() const { return smooth_; }

private:
    rt::Ref<nme::Matrix> matrix_;
    bool smooth_;
};

}  // namespace kestrin::svg::gfx
