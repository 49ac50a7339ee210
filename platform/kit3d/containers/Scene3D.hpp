#pragma once
// The root of what views draw: a tree of containers under one root node.
#include "kit3d/containers/ObjectContainer3D.hpp"

namespace away3d {

class Scene3D : public nme::EventDispatcher {
    RT_CLASS(Scene3D)
public:
    Scene3D();
    ~Scene3D() override;

    rt::Ref<ObjectContainer3D> addChild(ObjectContainer3D* child) { return root_->addChild(child); }
    void removeChild(ObjectContainer3D* child) { root_->removeChild(child); }
    void removeChildAt(int index) { root_->removeChildAt(index); }
    rt::Ref<ObjectContainer3D> getChildAt(int index) const { return root_->getChildAt(index); }
    bool contains(ObjectContainer3D* child) const { return root_->contains(child); }
    int get_numChildren() const { return root_->get_numChildren(); }
    ObjectContainer3D& root() { return *root_; }

private:
    rt::Ref<ObjectContainer3D> root_;
};

}  // namespace away3d
