#pragma once
// A display object's transform as a script sees it: copies of its matrix and colour
// transform, written back on assignment.
#include "kit/display/DisplayObject.hpp"

namespace nme {

class Transform : public rt::Object {
    RT_CLASS(Transform)
public:
    explicit Transform(const rt::Ref<DisplayObject>& target);

    rt::Ref<Matrix> get_matrix() const;
    void set_matrix(const rt::Ref<Matrix>& m);
    rt::Ref<ColorTransform> get_colorTransform() const;
    void set_colorTransform(const rt::Ref<ColorTransform>& c);
    rt::Ref<Matrix> get_concatenatedMatrix() const;
    rt::Ref<ColorTransform> get_concatenatedColorTransform() const;
    rt::Ref<Rectangle> get_pixelBounds() const;

    geom::Affine matrixValue() const { return target_ ? target_->localMatrix() : geom::Affine{}; }
    geom::ColorXform colorValue() const { return target_ ? target_->colorXform() : geom::ColorXform{}; }

private:
    rt::Ref<DisplayObject> target_;
};

}  // namespace nme
