/*
 * Merges many small geometries, one per particle, into one ParticleGeometry and records where each
 * particle's vertices ended up. Each source subgeometry is copied vertex by vertex into the
 * current output subgeometry, moved by the optional transform of its geometry; a new output
 * subgeometry starts when the current one would pass MAX_VERTEX. Every copied subgeometry becomes
 * one particle entry.
 */
#include "kit3d/tools/helpers/ParticleGeometryHelper.hpp"

#include "kit/geom/Matrix.hpp"
#include "kit/geom/Matrix3D.hpp"
#include "kit3d/core/base/Object3D.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

ParticleGeometryTransform::ParticleGeometryTransform() = default;
ParticleGeometryTransform::~ParticleGeometryTransform() = default;

rt::Ref<ParticleGeometry> ParticleGeometryHelper::generateGeometry(const rt::Ref<rt::Array>& geometries,
                                                                   const rt::Ref<rt::Array>& transforms) {
    auto out = rt::make<ParticleGeometry>();
    // A null array gives an empty geometry.
    if (!geometries) return out;
    rt::Ref<SubGeometry> sub;
    for (size_t g = 0; g < geometries->length(); ++g) {
        auto* geometry = geometries->get(int64_t(g)).as<Geometry>();
        if (!geometry)
            rt::throwError("ParticleGeometryHelper.generateGeometry: item " + std::to_string(g) + " is no Geometry");
        // A null transforms array or a null entry leaves that geometry as it is.
        auto* transform = transforms ? transforms->get(int64_t(g)).as<ParticleGeometryTransform>() : nullptr;
        for (const auto& source : geometry->subGeometries()) {
            const int n = source->get_numVertices();
            // Empty subgeometries, and ones too large to fit in any output subgeometry, are
            // skipped without a particle entry.
            if (n == 0 || n > MAX_VERTEX) continue;
            // Opens a new output subgeometry when this one would overflow: with 65000 vertices
            // held, adding 600 starts a new one.
            if (!sub || sub->get_numVertices() + n > MAX_VERTEX) {
                sub = rt::make<SubGeometry>();
                out->addSubGeometry(sub.get());
            }
            // Offset added to the source indices below.
            const int first = sub->get_numVertices();
            geom::Vec3 centre{};
            for (int v = 0; v < n; ++v) {
                // w = 1 lets the matrix translate positions, while the w = 0 normal is only
                // rotated and scaled.
                geom::Vec3 p{source->positions[size_t(v) * 3], source->positions[size_t(v) * 3 + 1],
                             source->positions[size_t(v) * 3 + 2], 1};
                geom::Vec3 normal{0, 0, -1, 0};
                // Source normals are used only when there is one per vertex; otherwise every
                // normal is (0, 0, -1).
                if (source->normals.size() >= size_t(n) * 3)
                    normal = {source->normals[size_t(v) * 3], source->normals[size_t(v) * 3 + 1],
                              source->normals[size_t(v) * 3 + 2], 0};
                if (transform && transform->vertexTransform) {
                    p = transform->vertexTransform->mat().transform(p);
                    // Renormalized because the matrix may scale.
                    normal = normalized(transform->vertexTransform->mat().transformDelta(normal));
                }
                // Sums the transformed positions; the sum is divided by n to give the particle's
                // centre.
                centre = centre.plus(p);
                for (double c : {p.x, p.y, p.z}) sub->positions.push_back(float(c));
                for (double c : {normal.x, normal.y, normal.z}) sub->normals.push_back(float(c));
                double u = 0, w = 0;
                // Without a full set of UVs each vertex starts at (0, 0) before any UV transform.
                if (source->uvs.size() >= size_t(n) * 2)
                    u = source->uvs[size_t(v) * 2], w = source->uvs[size_t(v) * 2 + 1];
                if (transform && transform->UVTransform) {
                    const auto q = transform->UVTransform->affine().map(u, w);
                    u = q.x, w = q.y;
                }
                sub->uvs.push_back(float(u));
                sub->uvs.push_back(float(w));
            }
            // first + n never passes 65535, so every shifted index fits in 16 bits.
            for (uint16_t i : source->indices) sub->indices.push_back(uint16_t(first + i));
            sub->changed();
            // The particle records the index of the last added subgeometry (the one just filled),
            // its first vertex, its vertex count and the mean of its positions.
            out->particles.push_back(
                {int(out->subGeometries().size()) - 1, first, n, {centre.x / n, centre.y / n, centre.z / n, 0}});
        }
    }
    return out;
}

RT_REGISTER(ParticleGeometryTransform, "away3d.tools.helpers.data.ParticleGeometryTransform",
            [](rt::ClassBuilder<ParticleGeometryTransform>& b) {
                b.constructor<>()
                    .field<&ParticleGeometryTransform::vertexTransform>("vertexTransform", rt::nullable)
                    .field<&ParticleGeometryTransform::UVTransform>("UVTransform", rt::nullable);
            });

RT_REGISTER(ParticleGeometryHelper, "away3d.tools.helpers.ParticleGeometryHelper",
            [](rt::ClassBuilder<ParticleGeometryHelper>& b) {
                b.staticMethod<&ParticleGeometryHelper::generateGeometry>("generateGeometry(geometries, transforms)",
                                                                          rt::defaults(rt::Dynamic()))
                    .constant("MAX_VERTEX", ParticleGeometryHelper::MAX_VERTEX);
            });

}  // namespace away3d
