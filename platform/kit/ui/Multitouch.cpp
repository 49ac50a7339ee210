/*
 * Registers Multitouch for scripts: inputMode is a writable static variable starting at
 * TouchPoint, and the three support queries report no touch hardware.
 */
#include "kit/ui/Multitouch.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

MultitouchInputMode Multitouch::inputMode = MultitouchInputMode::TouchPoint;

RT_REGISTER(Multitouch, "nme.ui.Multitouch", [](rt::ClassBuilder<Multitouch>& b) {
    b.staticVar<&Multitouch::inputMode>("inputMode")
        .staticProperty<&Multitouch::supportsTouchEvents>("supportsTouchEvents")
        .staticProperty<&Multitouch::supportsGestureEvents>("supportsGestureEvents")
        .staticProperty<&Multitouch::maxTouchPoints>("maxTouchPoints");
});

}  // namespace nme
