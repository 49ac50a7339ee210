#pragma once
// A node of the scene graph: owns its children, knows its parent and scene (both weak), and
// composes its scene transform from its parents' on demand.
#include <vector>

#include "kit3d/core/base/Object3D.hpp"

namespace away3d {

class Scene3D;

class ObjectContainer3D : public Object3D {
    RT_CLASS(ObjectContainer3D)
public:
    ObjectContainer3D();
    ~ObjectContainer3D() override;

    rt::Ref<ObjectContainer3D> addChild(ObjectContainer3D* child);
    void addChildren(const rt::Array* children);
    void removeChild(ObjectContainer3D* child);
    void removeChildAt(int index);
    rt::Ref<ObjectContainer3D> getChildAt(int index) const;
    int get_numChildren() const { return int(children_.size()); }
    bool contains(ObjectContainer3D* child) const;
    const std::vector<rt::Ref<ObjectContainer3D>>& children() const { return children_; }

    rt::Ref<ObjectContainer3D> get_parent() const { return rt::Ref<ObjectContainer3D>(parent_); }
    ObjectContainer3D* parentNode() const { return parent_; }
    rt::Ref<Scene3D> get_scene() const;
    Scene3D* sceneNode() const { return scene_; }
    virtual void setScene(Scene3D* scene);

    const geom::Mat4& sceneTransform();
    geom::Mat4 inverseSceneTransform();
    // The inverse transpose of the scene transform's upper 3 x 3, which carries normals into the
    // scene: three columns of four floats, kept until the transform changes.
    const float* normalMatrix();
    rt::Ref<nme::Matrix3D> get_sceneTransform() { return rt::make<nme::Matrix3D>(sceneTransform()); }
    rt::Ref<nme::Matrix3D> get_inverseSceneTransform() { return rt::make<nme::Matrix3D>(inverseSceneTransform()); }
    geom::Vec3 scenePosition();
    rt::Ref<nme::Vector3D> get_scenePosition() { return rt::make<nme::Vector3D>(scenePosition()); }

    bool visible = true;
    bool mouseEnabled = false;
    bool mouseChildren = true;
    bool get_visible() const { return visible; }
    void set_visible(bool v);
    // Visible itself and every parent up to the scene.
    bool isVisibleInScene() const;

    void dispose() override;
    rt::String get_assetType() const override;

protected:
    void invalidateTransform() override;
    void invalidateSceneTransform();

private:
    ObjectContainer3D* parent_ = nullptr;
    Scene3D* scene_ = nullptr;
    std::vector<rt::Ref<ObjectContainer3D>> children_;
    geom::Mat4 sceneTransform_;
    bool sceneValid_ = false;
    float normalMatrix_[12] = {};
    bool normalValid_ = false;
};

}  // namespace away3d
