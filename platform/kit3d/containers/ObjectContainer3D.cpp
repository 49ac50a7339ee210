/*
 * Maintains the scene graph. Each node holds strong references to its children and raw pointers to
 * its parent and scene, and re-points them as children move. Scene membership and transform
 * staleness are pushed down subtrees by walkSceneChange, which stops below nodes already in the
 * wanted state and fires events children-first. Scene transforms are rebuilt lazily from the
 * nearest valid ancestor downwards, and the normal matrix is cached on top of them until the next
 * rebuild.
 */
#include "kit3d/containers/ObjectContainer3D.hpp"

#include <algorithm>

#include "kit3d/containers/Scene3D.hpp"
#include "kit3d/containers/SceneWalk.hpp"
#include "kit3d/events/Object3DEvent.hpp"
#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

ObjectContainer3D::ObjectContainer3D() = default;

ObjectContainer3D::~ObjectContainer3D() {
    // Children can outlive this node through other references, so their parent pointers are
    // cleared here rather than left pointing at a destroyed node.
    for (auto& c : children_) c->parent_ = nullptr;
}

rt::Ref<ObjectContainer3D> ObjectContainer3D::addChild(ObjectContainer3D* child) {
    if (!child) rt::throwError("Parameter child cannot be null.");
    // Walks from this node up to the top; meeting the child on the way means adding it would
    // create a cycle.
    for (ObjectContainer3D* p = this; p; p = p->parent_)
        if (p == child) rt::throwError("An object cannot be added as a child of itself or its descendants.");
    // Holds the child alive across its removal from the old parent, which may have held the only
    // other reference.
    rt::Ref<ObjectContainer3D> keep(child);
    // Moving a node within the same scene fires SCENE_CHANGED twice: once for null on removal,
    // then again for the scene on setScene below.
    if (child->parent_) child->parent_->removeChild(child);
    children_.push_back(keep);
    child->parent_ = this;
    // Done before setScene so that scene-change listeners reading the scene transform get it
    // composed with the new parent.
    child->invalidateSceneTransform();
    child->setScene(scene_);
    return keep;
}

void ObjectContainer3D::addChildren(const rt::Array* children) {
    if (children)
        for (const auto& c : children->items()) addChild(c.as<ObjectContainer3D>());
}

void ObjectContainer3D::removeChild(ObjectContainer3D* child) {
    // Matches by pointer identity. A null pointer or a node that is not a direct child raises the
    // error.
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) rt::throwError("Parameter is not a child of the caller");
    removeChildAt(int(it - children_.begin()));
}

void ObjectContainer3D::removeChildAt(int index) {
    if (index < 0 || size_t(index) >= children_.size()) rt::throwError("Index out of range");
    // The local reference keeps the child alive after the erase, so the steps below act on a live
    // node.
    rt::Ref<ObjectContainer3D> child = children_[size_t(index)];
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    child->invalidateSceneTransform();
    child->setScene(nullptr);
}

rt::Ref<ObjectContainer3D> ObjectContainer3D::getChildAt(int index) const {
    if (index < 0 || size_t(index) >= children_.size()) return nullptr;
    return children_[size_t(index)];
}

bool ObjectContainer3D::contains(ObjectContainer3D* child) const {
    return std::any_of(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
}

rt::Ref<Scene3D> ObjectContainer3D::get_scene() const { return rt::Ref<Scene3D>(scene_); }

void ObjectContainer3D::setScene(Scene3D* scene) {
    walkSceneChange(
        *this,
        [scene](ObjectContainer3D& node) {
            // Every node below one already of the scene is of it too.
            if (node.scene_ == scene) return ChangeStep{false, false};
            // The step asks for an after-call, so SCENE_CHANGED reaches every node whose scene
            // actually changed, children before their parents.
            node.scene_ = scene;
            return ChangeStep{true, true};
        },
        [](ObjectContainer3D& node) { node.notify(Object3DEvent::SCENE_CHANGED); });
}

void ObjectContainer3D::invalidateTransform() {
    Object3D::invalidateTransform();
    invalidateSceneTransform();
}

// Below a node whose scene transform is stale, every one is stale already.
void ObjectContainer3D::invalidateSceneTransform() {
    walkSceneChange(
        *this,
        [](ObjectContainer3D& node) {
            // An already stale node ends the walk there, and no event fires for it or anything
            // below it.
            if (!node.sceneValid_) return ChangeStep{false, false};
            node.sceneValid_ = false;
            return ChangeStep{true, true};
        },
        [](ObjectContainer3D& node) { node.notify(Object3DEvent::SCENETRANSFORM_CHANGED); });
}

const geom::Mat4& ObjectContainer3D::sceneTransform() {
    if (sceneValid_) return sceneTransform_;
    // Up to the nearest parent whose transform is known, then down again composing each.
    std::vector<ObjectContainer3D*> stale;
    // Collects this node and its stale ancestors up to the first valid one or the top. For root
    // valid, A stale, B stale and this B, the list is [B, A].
    for (ObjectContainer3D* p = this; p && !p->sceneValid_; p = p->parent_) stale.push_back(p);
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        ObjectContainer3D& node = **it;
        node.sceneTransform_ =
            node.parent_ ? node.parent_->sceneTransform_.times(node.localTransform()) : node.localTransform();
        node.sceneValid_ = true;
        // A recomposed transform makes the cached normal matrix stale.
        node.normalValid_ = false;
    }
    return sceneTransform_;
}

const float* ObjectContainer3D::normalMatrix() {
    const geom::Mat4& m = sceneTransform();
    if (!normalValid_) {
        geom::Mat4 inv;
        // A transform that cannot be inverted, such as one with zero scale, gives identity normals
        // instead.
        if (!m.inverse(&inv)) inv = geom::Mat4();
        for (int c = 0; c < 3; ++c)  // the rows of the inverse as columns
            for (int r = 0; r < 3; ++r) normalMatrix_[c * 4 + r] = float(inv.at(c, r));
        normalValid_ = true;
    }
    return normalMatrix_;
}

geom::Mat4 ObjectContainer3D::inverseSceneTransform() {
    geom::Mat4 inv;
    // A transform that cannot be inverted gives identity rather than an error.
    if (!sceneTransform().inverse(&inv)) return geom::Mat4();
    return inv;
}

geom::Vec3 ObjectContainer3D::scenePosition() {
    const geom::Mat4& m = sceneTransform();
    // Elements 12 to 14 hold the translation, which is the node's origin in the scene.
    return {m.m[12], m.m[13], m.m[14], 1};
}

void ObjectContainer3D::set_visible(bool v) {
    // An unchanged value fires no event.
    if (visible == v) return;
    visible = v;
    notify(Object3DEvent::VISIBLITY_UPDATED);
}

bool ObjectContainer3D::isVisibleInScene() const {
    // Only the chain of visible flags is checked, so a node that is in no scene can still report
    // true.
    for (const ObjectContainer3D* p = this; p; p = p->parent_)
        if (!p->visible) return false;
    return true;
}

void ObjectContainer3D::dispose() {
    // Disposing only detaches the node from its parent; a node without a parent is left as it is.
    if (parent_) parent_->removeChild(this);
}

rt::String ObjectContainer3D::get_assetType() const { return rt::String(Asset3DType::CONTAINER); }

RT_REGISTER(ObjectContainer3D, "away3d.containers.ObjectContainer3D", [](rt::ClassBuilder<ObjectContainer3D>& b) {
    b.extends<Object3D>()
        .constructor<>()
        .method<&ObjectContainer3D::addChild>("addChild(child)")
        .method<&ObjectContainer3D::addChildren>("addChildren(children)")
        .method<&ObjectContainer3D::removeChild>("removeChild(child)")
        .method<&ObjectContainer3D::removeChildAt>("removeChildAt(index)")
        .method<&ObjectContainer3D::getChildAt>("getChildAt(index)")
        .method<&ObjectContainer3D::contains>("contains(child)")
        .property<&ObjectContainer3D::get_numChildren>("numChildren")
        .property<&ObjectContainer3D::get_parent>("parent")
        .property<&ObjectContainer3D::get_scene>("scene")
        .property<&ObjectContainer3D::get_sceneTransform>("sceneTransform")
        .property<&ObjectContainer3D::get_inverseSceneTransform>("inverseSceneTransform")
        .property<&ObjectContainer3D::get_scenePosition>("scenePosition")
        .property<&ObjectContainer3D::get_visible, &ObjectContainer3D::set_visible>("visible")
        .field<&ObjectContainer3D::mouseEnabled>("mouseEnabled")
        .field<&ObjectContainer3D::mouseChildren>("mouseChildren");
});

}  // namespace away3d
