#pragma once
// nme.ui.Multitouch: this player has no touch screen.
#include "kit/ui/MultitouchInputMode.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class Multitouch : public rt::Object {
    RT_CLASS(Multitouch)
public:
    static MultitouchInputMode inputMode;
    static bool supportsTouchEvents() { return false; }
    static bool supportsGestureEvents() { return false; }
    static int maxTouchPoints() { return 0; }
};

}  // namespace nme
