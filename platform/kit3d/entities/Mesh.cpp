/*
 * A mesh keeps one SubMesh per sub-geometry of its geometry and rebuilds that list lazily in
 * subMeshes when the geometry's list has changed, reusing the SubMesh of each sub-geometry still
 * present so that its own material survives. Each SubMesh points back to its mesh without owning
 * it; the mesh clears those pointers when it drops its sub-meshes or is destroyed. A sub-mesh
 * without a material of its own falls back to the mesh's.
 */
#include "kit3d/entities/Mesh.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

SubMesh::SubMesh(SubGeometry* sub, Mesh* parent) : subGeometry(sub), parentMesh(parent) {}
SubMesh::~SubMesh() = default;

MaterialBase* SubMesh::effectiveMaterial() const {
    // Own material first, then the parent's; null when neither is set or the parent pointer was
    // cleared.
    return material ? material.get() : parentMesh ? parentMesh->material() : nullptr;
}
rt::Ref<MaterialBase> SubMesh::get_material() const { return rt::Ref<MaterialBase>(effectiveMaterial()); }
void SubMesh::set_material(MaterialBase* m) { material = rt::Ref<MaterialBase>(m); }

Mesh::Mesh(Geometry* geometry, MaterialBase* material)
    : geometry_(geometry ? rt::Ref<Geometry>(geometry) : rt::make<Geometry>()), material_(material) {}

Mesh::~Mesh() {
    // Sub-meshes can be held elsewhere, for example in arrays from get_subMeshes, so their back
    // pointers are cleared instead of being left pointing at a dead mesh.
    for (auto& s : subMeshes_) s->parentMesh = nullptr;
}

void Mesh::set_geometry(Geometry* g) {
    geometry_ = g ? rt::Ref<Geometry>(g) : rt::make<Geometry>();
    // The old sub-meshes belong to the previous geometry; the next subMeshes call makes new ones,
    // so their materials are lost.
    for (auto& s : subMeshes_) s->parentMesh = nullptr;
    subMeshes_.clear();
    invalidateBounds();
}

rt::Ref<MaterialBase> Mesh::get_material() const { return material_; }
void Mesh::set_material(MaterialBase* m) { material_ = rt::Ref<MaterialBase>(m); }

const std::vector<rt::Ref<SubMesh>>& Mesh::subMeshes() {
    const auto& subs = geometry_->subGeometries();
    bool same = subs.size() == subMeshes_.size();
    // Same length and the same sub-geometry at every index means no rebuild; a mere reordering
    // still counts as a change.
    for (size_t i = 0; same && i < subs.size(); ++i) same = subMeshes_[i]->subGeometry == subs[i];
    if (!same) {
        std::vector<rt::Ref<SubMesh>> next;
        for (const auto& sub : subs) {
            rt::Ref<SubMesh> kept;
            // With the same sub-geometry listed twice, the last match wins and both entries share
            // one SubMesh.
            for (auto& old : subMeshes_)
                if (old->subGeometry == sub) kept = old;
            next.push_back(kept ? kept : rt::make<SubMesh>(sub.get(), this));
        }
        subMeshes_ = std::move(next);
        // The sub-geometry list changed, so the bounds are worked out again on the next read.
        invalidateBounds();
    }
    return subMeshes_;
}

rt::Ref<rt::Array> Mesh::get_subMeshes() {
    auto a = rt::make<rt::Array>();
    for (const auto& s : subMeshes()) a->push(rt::Dynamic(s));
    return a;
}

void Mesh::updateBounds() { boundsObject().fromGeometry(geometry_.get()); }

rt::Ref<Mesh> Mesh::clone() {
    // The clone shares the geometry and the mesh material but builds fresh sub-meshes, so sub-mesh
    // materials and the animator are not carried over.
    auto m = rt::make<Mesh>(geometry_.get(), material_.get());
    m->setLocalTransform(localTransform());
    m->set_name(get_name());
    m->mouseEnabled = mouseEnabled;
    m->pickingCollider = pickingCollider;
    return m;
}

rt::String Mesh::get_assetType() const { return rt::String(Asset3DType::MESH); }

void Mesh::dispose() {
    ObjectContainer3D::dispose();
    // The base dispose runs first, then the mesh lets go of its material.
    material_ = nullptr;
}

RT_REGISTER(SubMesh, "away3d.core.base.SubMesh", [](rt::ClassBuilder<SubMesh>& b) {
    b.field<&SubMesh::subGeometry>("subGeometry", false)
        .property<&SubMesh::get_material, &SubMesh::set_material>("material");
});

RT_REGISTER(Mesh, "away3d.entities.Mesh", [](rt::ClassBuilder<Mesh>& b) {
    b.extends<Entity>()
        .constructor<Geometry*, MaterialBase*>("geometry, material")
        .property<&Mesh::get_geometry, &Mesh::set_geometry>("geometry")
        .property<&Mesh::get_material, &Mesh::set_material>("material")
        .property<&Mesh::get_subMeshes>("subMeshes")
        .field<&Mesh::animator>("animator", rt::nullable)
        .method<&Mesh::clone>("clone");
});

}  // namespace away3d
