/*
 * Builds the terrain's single sub-geometry from the height map. build() runs in the constructor,
 * and level() samples the map for each grid vertex. level() is also behind getHeightAt, so a
 * height queried later matches the mesh built from the same map and settings. build() does not run
 * again when a field changes.
 */
#include "kit3d/extrusions/Elevation.hpp"

#include <algorithm>
#include <cmath>

#include "kit3d/materials/MaterialBase.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

// Segment counts are raised to at least 1, so build() never divides by zero when it computes u and
// v.
Elevation::Elevation(MaterialBase* material, nme::BitmapData* map, double w, double h, double d, int sw, int sh, int mx,
                     int mn, bool smooth)
    : Mesh(nullptr, material),
      width(w),
      height(h),
      depth(d),
      segmentsW(std::max(sw, 1)),
      segmentsH(std::max(sh, 1)),
      maxElevation(mx),
      minElevation(mn),
      smoothMap(smooth),
      heightMap(map) {
    build();
}

Elevation::~Elevation() = default;

// u runs left to right across the map. v is flipped, so v = 0 reads the bottom row of pixels.
double Elevation::level(double u, double v) const {
    if (!heightMap || heightMap->get_width() <= 0 || heightMap->get_height() <= 0) return 0;
    const int px = std::clamp(int(u * (heightMap->get_width() - 1)), 0, heightMap->get_width() - 1);
    const int py = std::clamp(int((1 - v) * (heightMap->get_height() - 1)), 0, heightMap->get_height() - 1);
    // Only the lowest 8 bits of the 32-bit pixel count, giving a level from 0 to 255.
    auto at = [&](int x, int y) { return double(heightMap->getPixel32(x, y) & 0xff); };
    double b = at(px, py);
    // With smoothing on, the level is the mean of the 3x3 block around the pixel, and neighbours
    // off the map are skipped. At a corner that leaves 4 samples. n is never 0, because the centre
    // pixel is always on the map.
    if (smoothMap) {
        double sum = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = px + dx, y = py + dy;
                if (x < 0 || y < 0 || x >= heightMap->get_width() || y >= heightMap->get_height()) continue;
                sum += at(x, y), ++n;
            }
        b = sum / n;
    }
    // The bounds are clamped in either order, so swapping minElevation and maxElevation changes
    // nothing. Example: level 128 with bounds 0..255 and height 100 gives 128/255*100, about 50.2.
    b = std::clamp(b, double(std::min(minElevation, maxElevation)), double(std::max(minElevation, maxElevation)));
    return b / 255.0 * height;
}

double Elevation::getHeightAt(double x, double z) const {
    // Maps mesh space to map space. With width 1000, x = 250 gives u = 0.75. Points off the grid
    // are clamped to its edge.
    return level(std::clamp(x / width + 0.5, 0.0, 1.0), std::clamp(z / depth + 0.5, 0.0, 1.0));
}

void Elevation::build() {
    // Indices are stored as uint16_t, so the vertex count must fit. The default 30x30 grid has
    // 31*31 = 961 vertices.
    if ((double(segmentsW) + 1) * (double(segmentsH) + 1) > 65535)
        rt::throwError("Elevation: too many segments (more than 65535 vertices)");
    auto sub = rt::make<SubGeometry>();
    for (int j = 0; j <= segmentsH; ++j)
        for (int i = 0; i <= segmentsW; ++i) {
            const double u = double(i) / segmentsW, v = double(j) / segmentsH;
            // Each vertex gets x, the sampled height and z, centred on the origin. Its uv matches
            // the flipped v that level() samples.
            for (double c : {(u - 0.5) * width, level(u, v), (v - 0.5) * depth}) sub->positions.push_back(float(c));
            sub->uvs.push_back(float(u));
            sub->uvs.push_back(float(1 - v));
        }
    for (int j = 0; j < segmentsH; ++j)
        for (int i = 0; i < segmentsW; ++i) {
            // a is a cell's corner, b the next vertex along the row, d the vertex below a in the
            // next row, and c the one diagonal from a. Each cell becomes two triangles.
            const int a = j * (segmentsW + 1) + i, b = a + 1, c = a + segmentsW + 2, d = a + segmentsW + 1;
            for (int k : {a, d, c, a, c, b}) sub->indices.push_back(uint16_t(k));
        }
    sub->computeNormals();
    // Faces may wind either way; the ground faces up.
    for (size_t i = 1; i < sub->normals.size(); i += 3)
        if (sub->normals[i] < 0)
            sub->normals[i - 1] = -sub->normals[i - 1], sub->normals[i] = -sub->normals[i],
                             sub->normals[i + 1] = -sub->normals[i + 1];
    sub->orientFaces();
    auto geometry = rt::make<Geometry>();
    geometry->addSubGeometry(sub.get());
    set_geometry(geometry.get());
}

RT_REGISTER(Elevation, "away3d.extrusions.Elevation", [](rt::ClassBuilder<Elevation>& b) {
    b.extends<Mesh>()
        .constructor<MaterialBase*, nme::BitmapData*, double, double, double, int, int, int, int, bool>(
            "material, heightMap, width, height, depth, segmentsW, segmentsH, maxElevation, minElevation, smoothMap",
            rt::defaults(1000.0, 100.0, 1000.0, 30, 30, 255, 0, false))
        .field<&Elevation::width>("width", false)
        .field<&Elevation::height>("height", false)
        .field<&Elevation::depth>("depth", false)
        .field<&Elevation::segmentsW>("segmentsW", false)
        .field<&Elevation::segmentsH>("segmentsH", false)
        .field<&Elevation::maxElevation>("maxElevation", false)
        .field<&Elevation::minElevation>("minElevation", false)
        .field<&Elevation::smoothMap>("smoothMap", false)
        .method<&Elevation::getHeightAt>("getHeightAt(x, z)");
});

}  // namespace away3d
