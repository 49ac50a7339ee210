#pragma once
// A GPU layer of the stage. The stage has one from the start; its context3D stays null until a
// script requests one. The layer's picture shows at (x, y) below the display list.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class Stage3D : public EventDispatcher {
    RT_CLASS(Stage3D)
public:
    Stage3D() = default;

    double x = 0;
    double y = 0;
    bool visible = true;
    rt::Dynamic context3D;

    // The GPU layer (kit/display3D) fills this slot when it loads; it makes the context and
    // sends "context3DCreate" (or an "error" event). Without it a request does nothing.
    static std::function<void(Stage3D&, const rt::String& renderMode, const rt::Dynamic& profile)>& requestSlot();
    void requestContext3D(const rt::String& renderMode, const rt::Dynamic& profile);
};

}  // namespace nme
