/*
 * Registers InteractiveObject's input and focus fields for scripts and gates hit testing on
 * mouseEnabled.
 */
#include "kit/display/InteractiveObject.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

DisplayObject* InteractiveObject::findTarget(double x, double y) {
    // With mouseEnabled false, this returns null without consulting DisplayObject::findTarget, so
    // no hit lands here.
    return mouseEnabled ? DisplayObject::findTarget(x, y) : nullptr;
}

RT_REGISTER(InteractiveObject, "nme.display.InteractiveObject", [](rt::ClassBuilder<InteractiveObject>& b) {
    b.extends<DisplayObject>()
        .field<&InteractiveObject::mouseEnabled>("mouseEnabled")
        .field<&InteractiveObject::doubleClickEnabled>("doubleClickEnabled")
        .field<&InteractiveObject::tabEnabled>("tabEnabled")
        .field<&InteractiveObject::tabIndex>("tabIndex")
        .field<&InteractiveObject::focusRect>("focusRect")
        .field<&InteractiveObject::needsSoftKeyboard>("needsSoftKeyboard");
});

}  // namespace nme
