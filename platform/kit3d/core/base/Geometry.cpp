/*
 * Geometry operations: building vertex normals, fixing triangle winding, loading and reading flat
 * script arrays, transforming, scaling and cloning. Every operation that alters a SubGeometry's
 * arrays ends with changed(), which bumps version so the renderer uploads again. Geometry methods
 * only loop over subGeometries() and leave that bookkeeping to each sub-geometry. Both classes are
 * registered for scripts at the end.
 */
#include "kit3d/core/base/Geometry.hpp"

#include <cmath>
#include <utility>

#include "kit/geom/Matrix3D.hpp"
#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

void SubGeometry::computeNormals() {
    // Normals are rebuilt from zero, with one x y z per position.
    normals.assign(positions.size(), 0.f);
    // Each triangle adds its unnormalised face cross product to its three corners, so larger faces
    // weigh more. Triangles with an index beyond the positions are skipped. For a=(0,0,0),
    // b=(1,0,0), c=(0,1,0) the product is (0,0,1).
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const size_t a = indices[t] * 3u, b = indices[t + 1] * 3u, c = indices[t + 2] * 3u;
        if (c + 2 >= positions.size() || a + 2 >= positions.size() || b + 2 >= positions.size()) continue;
        const float ux = positions[b] - positions[a], uy = positions[b + 1] - positions[a + 1],
                    uz = positions[b + 2] - positions[a + 2];
        const float vx = positions[c] - positions[a], vy = positions[c + 1] - positions[a + 1],
                    vz = positions[c + 2] - positions[a + 2];
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        for (size_t v : {a, b, c}) normals[v] += nx, normals[v + 1] += ny, normals[v + 2] += nz;
    }
    for (size_t i = 0; i + 2 < normals.size(); i += 3) {
        const float l =
            std::sqrt(normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2]);
        // A vertex used by no triangle keeps a zero normal instead of being divided by zero.
        if (l > 0) normals[i] /= l, normals[i + 1] /= l, normals[i + 2] /= l;
    }
    changed();
}

void SubGeometry::orientFaces() {
    // One normal per position is required. Otherwise nothing changes, not even version.
    if (normals.size() != positions.size()) return;
    const size_t n = positions.size() / 3;
    auto at = [](const std::vector<float>& v, size_t i) {
        return nme::geom::Vec3{v[i * 3], v[i * 3 + 1], v[i * 3 + 2], 0};
    };
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const size_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= n || b >= n || c >= n) continue;
        const auto face = at(positions, b).minus(at(positions, a)).cross(at(positions, c).minus(at(positions, a)));
        const auto normal = at(normals, a).plus(at(normals, b)).plus(at(normals, c));
        // When the face's cross product points away from the summed corner normals, swapping two
        // corners reverses the winding. For the triangle (0,0,0), (1,0,0), (0,1,0) with normals
        // along -z, the dot is negative, so b and c trade places.
        if (face.dot(normal) < 0) std::swap(indices[t + 1], indices[t + 2]);
    }
    changed();
}

namespace {
template <class T>
void fill(std::vector<T>& out, const rt::Array* data) {
    out.clear();
    // A null array leaves the vector empty.
    if (!data) return;
    out.reserve(data->length());
    for (const auto& v : data->items()) out.push_back(T(v.asFloat()));
}
rt::Ref<rt::Array> toArray(const auto& values) {
    auto a = rt::make<rt::Array>();
    a->items().reserve(values.size());
    for (auto v : values) a->push(rt::Dynamic(double(v)));
    return a;
}
}  // namespace

// Each update replaces the whole array from the script values. Counts are not checked against the
// other arrays.
void SubGeometry::updateVertexData(const rt::Array* data) { fill(positions, data), changed(); }
void SubGeometry::updateVertexNormalData(const rt::Array* data) { fill(normals, data), changed(); }
void SubGeometry::updateUVData(const rt::Array* data) { fill(uvs, data), changed(); }
void SubGeometry::updateIndexData(const rt::Array* data) {
    std::vector<double> raw;
    fill(raw, data);
    indices.clear();
    // Values outside 0..65535 are dropped rather than clamped, and fractions are cut off by the
    // conversion to uint16_t.
    for (double v : raw)
        if (v >= 0 && v < 65536) indices.push_back(uint16_t(v));
    changed();
}
rt::Ref<rt::Array> SubGeometry::get_vertexData() const { return toArray(positions); }
rt::Ref<rt::Array> SubGeometry::get_indexData() const { return toArray(indices); }

void SubGeometry::applyTransformation(const nme::geom::Mat4& m) {
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        // Positions transform as points (w 1), so any translation applies.
        auto p = m.transform({positions[i], positions[i + 1], positions[i + 2], 1});
        positions[i] = float(p.x), positions[i + 1] = float(p.y), positions[i + 2] = float(p.z);
    }
    for (size_t i = 0; i + 2 < normals.size(); i += 3) {
        // Normals transform as directions (w 0) and are renormalised, since a scaling matrix
        // changes their length.
        auto n = m.transformDelta({normals[i], normals[i + 1], normals[i + 2], 0});
        const double l = n.length();
        if (l > 0) normals[i] = float(n.x / l), normals[i + 1] = float(n.y / l), normals[i + 2] = float(n.z / l);
    }
    changed();
}

void SubGeometry::scaleUV(double su, double sv) {
    // An odd trailing value is left untouched.
    for (size_t i = 0; i + 1 < uvs.size(); i += 2) uvs[i] = float(uvs[i] * su), uvs[i + 1] = float(uvs[i + 1] * sv);
    changed();
}

// The copy gets its own arrays but a fresh version and no gpuCache, so the renderer uploads it
// separately.
rt::Ref<SubGeometry> SubGeometry::clone() const {
    auto c = rt::make<SubGeometry>();
    c->positions = positions, c->normals = normals, c->uvs = uvs, c->indices = indices;
    return c;
}

// A new array is built on each call, so changing it does not change the geometry.
rt::Ref<rt::Array> Geometry::get_subGeometries() {
    auto a = rt::make<rt::Array>();
    for (const auto& s : subGeometries()) a->push(rt::Dynamic(s));
    return a;
}

void Geometry::addSubGeometry(SubGeometry* sub) {
    // Null is ignored, and the same sub-geometry can be added more than once.
    if (sub) subs_.emplace_back(sub);
}

void Geometry::removeSubGeometry(SubGeometry* sub) {
    // Every entry that is the same object is removed, so a sub-geometry added twice goes entirely.
    std::erase_if(subs_, [&](const rt::Ref<SubGeometry>& s) { return s.get() == sub; });
}

void Geometry::scale(double s) {
    // Uniform scaling goes through applyTransformation, so normals stay unit length.
    for (const auto& sub : subGeometries()) sub->applyTransformation(nme::geom::Mat4::scaling(s, s, s));
}

void Geometry::scaleUV(double su, double sv) {
    for (const auto& sub : subGeometries()) sub->scaleUV(su, sv);
}

void Geometry::applyTransformation(const nme::Matrix3D* m) {
    if (m)
        for (const auto& sub : subGeometries()) sub->applyTransformation(m->mat());
}

// A deep copy: each sub-geometry is read through subGeometries(), so a subclass's list is copied
// too. Each one is cloned and stored in the new geometry's own list.
rt::Ref<Geometry> Geometry::clone() {
    auto g = rt::make<Geometry>();
    for (const auto& sub : subGeometries()) g->subs_.push_back(sub->clone());
    return g;
}

rt::String Geometry::get_assetType() const { return rt::String(Asset3DType::GEOMETRY); }

RT_REGISTER(SubGeometry, "away3d.core.base.SubGeometry", [](rt::ClassBuilder<SubGeometry>& b) {
    b.constructor<>()
        .property<&SubGeometry::get_numVertices>("numVertices")
        .property<&SubGeometry::get_numTriangles>("numTriangles")
        .property<&SubGeometry::get_vertexData>("vertexData")
        .property<&SubGeometry::get_indexData>("indexData")
        .method<&SubGeometry::updateVertexData>("updateVertexData(data)")
        .method<&SubGeometry::updateVertexNormalData>("updateVertexNormalData(data)")
        .method<&SubGeometry::updateUVData>("updateUVData(data)")
        .method<&SubGeometry::updateIndexData>("updateIndexData(data)")
        .method<&SubGeometry::computeNormals>("computeNormals")
        .method<&SubGeometry::scaleUV>("scaleUV(su, sv)")
        .method<&SubGeometry::clone>("clone");
});

RT_REGISTER(Geometry, "away3d.core.base.Geometry", [](rt::ClassBuilder<Geometry>& b) {
    b.extends<NamedAssetBase>()
        .constructor<>()
        .property<&Geometry::get_subGeometries>("subGeometries")
        .method<&Geometry::addSubGeometry>("addSubGeometry(sub)")
        .method<&Geometry::removeSubGeometry>("removeSubGeometry(sub)")
        .method<&Geometry::scale>("scale(scale)")
        .method<&Geometry::scaleUV>("scaleUV(su, sv)")
        .method<&Geometry::applyTransformation>("applyTransformation(m)")
        .method<&Geometry::clone>("clone");
});

}  // namespace away3d
