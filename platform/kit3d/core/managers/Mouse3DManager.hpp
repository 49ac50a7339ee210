#pragma once
// Turns the pointer's events on a view into 3D mouse events on the entity under the pointer:
// down, up, click, move, wheel, and over / out as the entity under the pointer changes. Each
// event goes to the entity and then up its parents.
#include "kit3d/core/pick/Picking.hpp"

namespace away3d {

class View3D;
class MouseEvent3D;

class Mouse3DManager : public rt::Object {
    RT_CLASS(Mouse3DManager)
public:
    Mouse3DManager() = default;
    ~Mouse3DManager() override;

    void enableMouseListeners(View3D* view);
    void disableMouseListeners(View3D* view);
    // Picks at the view's pointer and sends over / out when the entity under it changed.
    void updateCollider(View3D* view);
    // Sends one 3D event of `type` for the pointer at the view's (x, y).
    void handle(View3D& view, const char* type, double x, double y, int delta);
    rt::Ref<PickingCollisionVO> get_collision() const { return collision_; }
    bool forceMouseMove = false;

private:
    void send(View3D& view, const char* type, PickingCollisionVO& vo, double x, double y, int delta);
    rt::Ref<PickingCollisionVO> collision_;
    rt::Ref<Entity> over_;
    std::vector<std::pair<rt::String, rt::Ref<rt::Function>>> listeners_;
    rt::WeakRef<View3D> view_;
};

// Touches go the same way as the pointer; this build takes touch as pointer input.
class Touch3DManager : public rt::Object {
    RT_CLASS(Touch3DManager)
public:
    Touch3DManager() = default;
    void enableTouchListeners(View3D* view) { enabled = view != nullptr; }
    void disableTouchListeners(View3D*) { enabled = false; }
    bool enabled = false;
    bool forceTouchMove = false;
};

}  // namespace away3d
