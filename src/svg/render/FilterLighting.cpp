// feDiffuseLighting and feSpecularLighting: the input's alpha as a height map, its normals by
// Sobel's kernels, lit by a distant, point or spot light.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "svg/render/FilterPrimitives.hpp"

namespace kestrin::svg::render {

namespace {

// A three-component vector for surface normals, light directions and the spot axis. unit() returns
// the zero vector when the length is zero or not finite, so a degenerate axis or direction gives
// no light instead of NaN.
struct Vec3 {
    double x, y, z;
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    double dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 unit() const {
        const double n = std::sqrt(dot(*this));
        return n > 0 && std::isfinite(n) ? Vec3{x / n, y / n, z / n} : Vec3{0, 0, 0};
    }
};

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

// The output is only as large as the input. The height at each pixel is its alpha divided by 255,
// and reads past the edge are clamped to the nearest edge pixel. Because of this, the Sobel sums
// at a border act as if the edge row or column were repeated.
nme::Surface lit(const nme::Surface& in, const Lighting& l, const nme::geom::Affine& toPixels) {
    nme::Surface out(in.width, in.height);
    if (in.empty()) return out;
    auto height = [&](int x, int y) {
        return (in.at(std::clamp(x, 0, in.width - 1), std::clamp(y, 0, in.height - 1)) >> 24) / 255.0;
    };
    // Light z and the aim point's z are in primitive units and have no pixel mapping of their own,
    // so they take the mean of the hypot of (a, b) and (c, d). For a plain uniform scale of 2 (a =
    // d = 2, b = c = 0) this is (2 + 2) / 2 = 2.
    const double scale = (std::hypot(toPixels.a, toPixels.b) + std::hypot(toPixels.c, toPixels.d)) / 2;
    const nme::geom::Vec2 at = toPixels.map(l.x, l.y), to = toPixels.map(l.atX, l.atY);
    const Vec3 light{at.x, at.y, l.z * scale};
    const Vec3 axis = Vec3{to.x - at.x, to.y - at.y, (l.atZ - l.z) * scale}.unit();
    // The direction towards a distant light. For example, azimuth 0 and elevation 90 gives roughly
    // (0, 0, 1), which is straight above the surface.
    const Vec3 distant{std::cos(radians(l.azimuth)) * std::cos(radians(l.elevation)),
                       std::sin(radians(l.azimuth)) * std::cos(radians(l.elevation)), std::sin(radians(l.elevation))};
    const double cone = std::cos(radians(std::clamp(l.coneAngle, 0.0, 180.0)));
    const double rgb[3] = {((l.color >> 16) & 0xFF) / 255.0, ((l.color >> 8) & 0xFF) / 255.0, (l.color & 0xFF) / 255.0};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            // Sobel's gradients of the height, edges repeated outwards.
            const double nx = -l.surfaceScale / 4 *
                              ((height(x + 1, y - 1) + 2 * height(x + 1, y) + height(x + 1, y + 1)) -
                               (height(x - 1, y - 1) + 2 * height(x - 1, y) + height(x - 1, y + 1)));
            const double ny = -l.surfaceScale / 4 *
                              ((height(x - 1, y + 1) + 2 * height(x, y + 1) + height(x + 1, y + 1)) -
                               (height(x - 1, y - 1) + 2 * height(x, y - 1) + height(x + 1, y - 1)));
            const Vec3 normal = Vec3{nx, ny, 1}.unit();
            Vec3 toLight = distant;
            double strength = 1;
            if (l.source != Lighting::Source::Distant) {
                // The vector runs from the surface point to the light. The surface point's z is
                // its height times surfaceScale.
                toLight = Vec3{light.x - x, light.y - y, light.z - l.surfaceScale * height(x, y)}.unit();
                if (l.source == Lighting::Source::Spot) {
                    const double along = -toLight.dot(axis);
                    // Strength is the cosine off the axis raised to spotExponent. For example,
                    // along 0.5 with spotExponent 2 gives 0.25.
                    strength = along < cone || along <= 0 ? 0 : std::pow(along, l.spotExponent);
                }
            }
            const double factor =
                l.specular
                    ? l.constant * std::pow(std::max(0.0, normal.dot((toLight + Vec3{0, 0, 1}).unit())), l.exponent)
                    : l.constant * normal.dot(toLight);
            double c[3];
            for (int k = 0; k < 3; ++k) c[k] = std::clamp(factor * strength * rgb[k], 0.0, 1.0);
            // Diffuse output is opaque. Specular alpha is the largest channel, so a dark highlight
            // stays transparent.
            const double alpha = l.specular ? std::max({c[0], c[1], c[2]}) : 1;
            auto byte = [](double v) { return uint32_t(std::lround((std::isfinite(v) ? v : 0) * 255)); };
            // The specular colour is its own alpha's share already (alpha is its largest channel).
            const uint32_t p = byte(alpha) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
            out.at(x, y) = l.specular ? p : nme::premultiply(p);
        }
    return out;
}

}  // namespace kestrin::svg::render
