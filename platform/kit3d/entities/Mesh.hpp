#pragma once
// A geometry drawn with a material; each sub-geometry is a sub-mesh that may have a material
// of its own.
#include "kit3d/core/base/Geometry.hpp"
#include "kit3d/entities/Entity.hpp"

namespace away3d {

class MaterialBase;
class Mesh;

class SubMesh : public rt::Object {
    RT_CLASS(SubMesh)
public:
    SubMesh(SubGeometry* sub, Mesh* parent);
    ~SubMesh() override;
    rt::Ref<SubGeometry> subGeometry;
    Mesh* parentMesh;  // weak: the mesh owns its sub-meshes
    rt::Ref<MaterialBase> material;  // null: the mesh's
    MaterialBase* effectiveMaterial() const;
    rt::Ref<MaterialBase> get_material() const;
    void set_material(MaterialBase* m);
};

class Mesh : public Entity {
    RT_CLASS(Mesh)
public:
    Mesh(Geometry* geometry = nullptr, MaterialBase* material = nullptr);
    ~Mesh() override;

    rt::Ref<Geometry> get_geometry() const { return geometry_; }
    void set_geometry(Geometry* g);
    rt::Ref<MaterialBase> get_material() const;
    void set_material(MaterialBase* m);
    MaterialBase* material() const { return material_.get(); }
    const std::vector<rt::Ref<SubMesh>>& subMeshes();
    rt::Ref<rt::Array> get_subMeshes();
    rt::Dynamic animator;
    rt::Ref<Mesh> clone();
    rt::String get_assetType() const override;
    void dispose() override;

protected:
    void updateBounds() override;

private:
    rt::Ref<Geometry> geometry_;
    rt::Ref<MaterialBase> material_;
    std::vector<rt::Ref<SubMesh>> subMeshes_;
};

}  // namespace away3d
