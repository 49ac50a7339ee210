/*
 * Owns one root container and forwards the child API to it, so scripts add top-level nodes to the
 * scene as if it were a container itself.
 */
#include "kit3d/containers/Scene3D.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

Scene3D::Scene3D() : root_(rt::make<ObjectContainer3D>()) { root_->setScene(this); }

// Clearing the scene on the whole tree stops surviving nodes from keeping a pointer to this
// destroyed scene.
Scene3D::~Scene3D() { root_->setScene(nullptr); }

RT_REGISTER(Scene3D, "away3d.containers.Scene3D", [](rt::ClassBuilder<Scene3D>& b) {
    b.extends<nme::EventDispatcher>()
        .constructor<>()
        .method<&Scene3D::addChild>("addChild(child)")
        .method<&Scene3D::removeChild>("removeChild(child)")
        .method<&Scene3D::removeChildAt>("removeChildAt(index)")
        .method<&Scene3D::getChildAt>("getChildAt(index)")
        .method<&Scene3D::contains>("contains(child)")
        .property<&Scene3D::get_numChildren>("numChildren");
});

}  // namespace away3d
