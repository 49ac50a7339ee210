/*
 * Bridges a view's 2D pointer events to 3D events on scene entities. enableMouseListeners hooks
 * one listener per pointer event type, and each listener calls handle. handle picks through the
 * view's mouse picker, sends out / over when the entity under the pointer changes, then sends the
 * event itself. send fills a MouseEvent3D from the collision, in entity and scene space, and
 * bubbles it up the parents. The last collision and hovered entity persist between calls until
 * disableMouseListeners clears them.
 */
#include "kit3d/core/managers/Mouse3DManager.hpp"

#include "kit/events/MouseEvent.hpp"
#include "kit3d/containers/View3D.hpp"
#include "kit3d/events/MouseEvent3D.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

Mouse3DManager::~Mouse3DManager() = default;

void Mouse3DManager::enableMouseListeners(View3D* view) {
    // A null view or a second enable is ignored, so listeners are never added twice;
    // disableMouseListeners must run before hooking a view again.
    if (!view || !listeners_.empty()) return;
    view_ = rt::WeakRef<View3D>(view);
    struct Route {
        const char* from;
        const char* to;
    };
    static const Route routes[] = {{"mouseDown", MouseEvent3D::MOUSE_DOWN}, {"mouseUp", MouseEvent3D::MOUSE_UP},
                                   {"click", MouseEvent3D::CLICK},          {"doubleClick", MouseEvent3D::DOUBLE_CLICK},
                                   {"mouseMove", MouseEvent3D::MOUSE_MOVE}, {"mouseWheel", MouseEvent3D::MOUSE_WHEEL}};
    // The listeners hold the manager and the view weakly, so they keep neither alive; once either
    // is gone a listener does nothing.
    rt::WeakRef<Mouse3DManager> self(this);
    rt::WeakRef<View3D> weakView(view);
    for (const Route& r : routes) {
        const char* to = r.to;
        auto fn = rt::makeFunction(1, [self, weakView, to](rt::Args args) -> rt::Dynamic {
            auto manager = self.lock();
            auto v = weakView.lock();
            auto* e = rt::arg(args, 0).as<nme::MouseEvent>();
            // Uses the view's own pointer coordinates rather than the event's, and takes only the
            // wheel delta from the event.
            if (manager && v && e) manager->handle(*v, to, v->get_mouseX(), v->get_mouseY(), e->delta);
            return rt::Dynamic();
        });
        view->addEventListener(rt::String(r.from), rt::Dynamic(fn));
        // The same function object is stored with its event name so disableMouseListeners can
        // remove exactly this listener.
        listeners_.emplace_back(rt::String(r.from), fn);
    }
}

void Mouse3DManager::disableMouseListeners(View3D* view) {
    if (view)
        for (auto& [type, fn] : listeners_) view->removeEventListener(type, rt::Dynamic(fn));
    listeners_.clear();
    // Clearing the hovered entity means the next pick sends no out event for an entity from
    // before.
    over_ = nullptr;
    collision_ = nullptr;
}

void Mouse3DManager::send(View3D& view, const char* type, PickingCollisionVO& vo, double x, double y, int delta) {
    auto event = rt::make<MouseEvent3D>(rt::String(type));
    event->object = vo.entity;
    event->view = rt::Dynamic(&view);
    event->screenX = x, event->screenY = y, event->delta = delta;
    event->localX = vo.localPosition.x, event->localY = vo.localPosition.y, event->localZ = vo.localPosition.z;
    // The hit point is kept in entity space; the entity's scene transform, with w = 1 so its
    // translation applies, gives the scene coordinates.
    const geom::Vec3 scene =
        vo.entity->sceneTransform().transform({vo.localPosition.x, vo.localPosition.y, vo.localPosition.z, 1});
    event->sceneX = scene.x, event->sceneY = scene.y, event->sceneZ = scene.z;
    event->u = vo.u, event->v = vo.v, event->index = vo.index, event->subGeometryIndex = vo.subGeometryIndex;
    // Bubbles by hand: the one event object goes to the entity, then to each parent, stopping at
    // the root or as soon as a handler cancels it.
    for (rt::Ref<ObjectContainer3D> node = vo.entity; node && !event->nmeGetIsCancelled(); node = node->get_parent())
        node->dispatchEvent(event);
}

void Mouse3DManager::handle(View3D& view, const char* type, double x, double y, int delta) {
    auto picker = view.get_mousePicker();
    // No picker means no collision, which still counts as the pointer leaving whatever it was
    // over.
    collision_ = picker ? picker->getViewCollision(x, y, &view) : nullptr;
    Entity* now = collision_ ? collision_->entity.get() : nullptr;
    if (now != over_.get()) {
        if (over_) {
            // The out event gets a fresh collision record naming only the entity left, so it
            // carries no hit data from this pick.
            auto out = rt::make<PickingCollisionVO>(over_.get());
            send(view, MouseEvent3D::MOUSE_OUT, *out, x, y, 0);
        }
        over_ = rt::Ref<Entity>(now);
        if (now) send(view, MouseEvent3D::MOUSE_OVER, *collision_, x, y, 0);
    }
    // A null type, as from updateCollider, sends only over / out. Example: a click that lands on B
    // while A was hovered sends out to A, over to B, then click to B.
    if (collision_ && type) send(view, type, *collision_, x, y, delta);
}

void Mouse3DManager::updateCollider(View3D* view) {
    if (view) handle(*view, nullptr, view->get_mouseX(), view->get_mouseY(), 0);
}

RT_REGISTER(Mouse3DManager, "away3d.core.managers.Mouse3DManager", [](rt::ClassBuilder<Mouse3DManager>& b) {
    b.constructor<>()
        .method<&Mouse3DManager::enableMouseListeners>("enableMouseListeners(view)")
        .method<&Mouse3DManager::disableMouseListeners>("disableMouseListeners(view)")
        .method<&Mouse3DManager::updateCollider>("updateCollider(view)")
        .property<&Mouse3DManager::get_collision>("collision")
        .field<&Mouse3DManager::forceMouseMove>("forceMouseMove");
});

RT_REGISTER(Touch3DManager, "away3d.core.managers.Touch3DManager", [](rt::ClassBuilder<Touch3DManager>& b) {
    b.constructor<>()
        .method<&Touch3DManager::enableTouchListeners>("enableTouchListeners(view)")
        .method<&Touch3DManager::disableTouchListeners>("disableTouchListeners(view)")
        .field<&Touch3DManager::forceTouchMove>("forceTouchMove");
});

}  // namespace away3d
