/*
 * Transform reads from and writes to a target display object. Each getter builds a new Matrix or
 * ColorTransform, so changing the returned object alters nothing until it is assigned back. A null
 * target reads as default values and ignores writes.
 */
#include "kit/display/Transform.hpp"

#include "kit/display/DisplayObjectContainer.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

Transform::Transform(const rt::Ref<DisplayObject>& target) : target_(target) {}

rt::Ref<Matrix> Transform::get_matrix() const { return rt::make<Matrix>(matrixValue()); }

void Transform::set_matrix(const rt::Ref<Matrix>& m) {
    // A null target or a null matrix leaves everything unchanged.
    if (target_ && m) target_->setLocalMatrix(m->affine());
}

rt::Ref<ColorTransform> Transform::get_colorTransform() const { return rt::make<ColorTransform>(colorValue()); }

void Transform::set_colorTransform(const rt::Ref<ColorTransform>& c) {
    if (target_ && c) target_->setColorXform(*c);
}

rt::Ref<Matrix> Transform::get_concatenatedMatrix() const {
    return rt::make<Matrix>(target_ ? target_->concatenatedMatrix() : geom::Affine{});
}

rt::Ref<ColorTransform> Transform::get_concatenatedColorTransform() const {
    geom::ColorXform c;
    // Starts from the default transform at the target and composes each ancestor's colour
    // transform over the result so far, up to the root.
    for (DisplayObject* o = target_.get(); o; o = o->parentLink()) c = o->colorXform().over(c);
    return rt::make<ColorTransform>(c);
}

rt::Ref<Rectangle> Transform::get_pixelBounds() const {
    // Without a target the bounds are a new, default Rectangle.
    return target_ ? target_->getBounds(nullptr) : rt::make<Rectangle>();
}

RT_REGISTER(Transform, "nme.geom.Transform", [](rt::ClassBuilder<Transform>& b) {
    b.constructor<rt::Ref<DisplayObject>>("target")
        .property<&Transform::get_matrix, &Transform::set_matrix>("matrix")
        .property<&Transform::get_colorTransform, &Transform::set_colorTransform>("colorTransform")
        .property<&Transform::get_concatenatedMatrix>("concatenatedMatrix")
        .property<&Transform::get_concatenatedColorTransform>("concatenatedColorTransform")
        .property<&Transform::get_pixelBounds>("pixelBounds");
});

}  // namespace nme
