#pragma once
// Triangle geometry: a Geometry is a list of SubGeometries, each with positions, normals, uvs
// (per vertex) and 16-bit triangle indices. The GPU copy of a sub-geometry is the renderer's
// business; `version` tells it when to upload again.
#include <cstdint>
#include <vector>

#include "kit/geom/SpaceMath.hpp"
#include "kit3d/library/assets/NamedAssetBase.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {
class Matrix3D;
}

namespace away3d {

class SubGeometry : public rt::Object {
    RT_CLASS(SubGeometry)
public:
    SubGeometry() = default;

    std::vector<float> positions;  // x y z
    std::vector<float> normals;  // x y z, unit length
    std::vector<float> uvs;  // u v
    std::vector<uint16_t> indices;
    uint64_t version = 1;
    rt::Ref<rt::Object> gpuCache;  // kept by the renderer

    int get_numVertices() const { return int(positions.size() / 3); }
    int get_numTriangles() const { return int(indices.size() / 3); }
    void changed() { ++version; }
    // Normals from the faces, for geometry that came without them.
    void computeNormals();
    // Turns every triangle so that its corners run clockwise seen from the side its vertex
    // normals face, the winding the GPU layer draws as front.
    void orientFaces();
    // Vertices and indices from scripts (flat number arrays).
    void updateVertexData(const rt::Array* data);
    void updateVertexNormalData(const rt::Array* data);
    void updateUVData(const rt::Array* data);
    void updateIndexData(const rt::Array* data);
    rt::Ref<rt::Array> get_vertexData() const;
    rt::Ref<rt::Array> get_indexData() const;
    void applyTransformation(const nme::geom::Mat4& m);
    void scaleUV(double su, double sv);
    rt::Ref<SubGeometry> clone() const;
};

class Geometry : public NamedAssetBase {
    RT_CLASS(Geometry)
public:
    Geometry() = default;

    virtual const std::vector<rt::Ref<SubGeometry>>& subGeometries() { return subs_; }
    rt::Ref<rt::Array> get_subGeometries();
    void addSubGeometry(SubGeometry* sub);
    void removeSubGeometry(SubGeometry* sub);
    void scale(double s);
    void scaleUV(double su, double sv);
    void applyTransformation(const nme::Matrix3D* m);
    rt::Ref<Geometry> clone();
    rt::String get_assetType() const override;
    void dispose() override { subs_.clear(); }

protected:
    std::vector<rt::Ref<SubGeometry>> subs_;
};

}  // namespace away3d
