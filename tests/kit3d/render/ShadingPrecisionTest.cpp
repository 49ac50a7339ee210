// The material fragment shader at small, ordinary and huge scene sizes: a plane seen straight on,
// lit by a point light, fogged, and with a specular highlight, against the same shading worked
// out on the CPU for every pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "kit/display/BitmapData.hpp"
#include "kit/display3D/Context3D.hpp"
#include "kit/display3D/IndexBuffer3D.hpp"
#include "kit/display3D/Program3D.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit3d/materials/compilation/ShaderBuilder.hpp"

namespace away3d::test {
namespace {

// Side of the square back buffer in pixels; pixelPosition uses half of it, 16, as the distance
// from the centre to an edge.
constexpr int kSide = 32;

// Double-precision vector for the CPU reference, so the expected image carries none of the float
// rounding under test.
struct V3 {
    double x, y, z;
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    double dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
    V3 unit() const {
        double l = length();
        return {x / l, y / l, z / l};
    }
};

// The plane y = 0 from -size to size in x and z fills the back buffer, x to the right and z up.
const char* const kPlaneVertexShader =
    "attribute vec3 va0;\n"
    "uniform vec4 vc[128];\n"
    "varying vec3 vPosition;\n"
    "varying vec3 vNormal;\n"
    "varying vec2 vUv;\n"
    "void main() {\n"
    "  vPosition = va0;\n"
    "  vNormal = vec3(0.0, 1.0, 0.0);\n"
    "  vUv = vec2(0.0);\n"
    "  gl_Position = vec4(va0.x / vc[0].x, va0.z / vc[0].x, 0.0, 1.0);\n"
    "}\n";

// Maps the centre of pixel (i, j) to its point on the plane, with row 0 at +z, matching the vertex
// shader that puts z up. For size 10: i = 0 gives x = (0.5/16 - 1) * 10 = -9.6875; j = 0 gives z =
// +9.6875.
V3 pixelPosition(int i, int j, double size) {
    return {((i + 0.5) / (kSide / 2) - 1) * size, 0, (1 - (j + 0.5) / (kSide / 2)) * size};
}

// One shader variant: `key` picks the features materialFragmentShader compiles in, and the two
// functions give matching GPU inputs and CPU output.
struct Case {
    const char* name;
    ShaderKey key;
    // Fills the fragment constants for a scene of `size` units.
    std::function<void(float* fc, double size)> constants;
    // The expected colour (0..1 per channel) at a world position.
    std::function<V3(const V3& p, double size)> expected;
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Each key turns on a single feature, so a mismatch points at that feature's code.
std::vector<Case> cases() {
    ShaderKey pointLit;
    pointLit.pointLights = 1;
    ShaderKey fogged;
    fogged.fog = true;
    ShaderKey shiny;
    shiny.directionalLights = 1;
    // Register index times four, since each constant register holds four floats in fc.
    const int light = ShaderKey::kLightRegister * 4;
    return {
        {"point light", pointLit,
         [=](float* fc, double s) {
             fc[0] = fc[1] = fc[2] = fc[3] = 1;  // white, opaque
             // Register 1 holds the eye position; here it is straight above the plane.
             fc[4] = 0, fc[5] = float(5 * s), fc[6] = 0, fc[7] = 1;
             // Every position and distance scales with s, so the picture is the same at every
             // scene size and only precision differs.
             fc[light + 0] = float(0.3 * s), fc[light + 1] = float(0.4 * s), fc[light + 2] = float(-0.2 * s);
             fc[light + 3] = float(0.2 * s);  // radius
             fc[light + 4] = fc[light + 5] = fc[light + 6] = 1;
             fc[light + 7] = float(1.3 * s);  // fall-off
         },
         [](const V3& p, double s) {
             const V3 toLight = V3{0.3 * s, 0.4 * s, -0.2 * s} - p;
             // Strength falls linearly from 1 at the radius to 0 at the fall-off distance.
             // Directly under the light, at (0.3s, 0, -0.2s), the distance is 0.4s, so strength =
             // (1.3 - 0.4) / 1.1 ≈ 0.818; the lambert factor is 1 there, giving about 209 of 255.
             const double strength = clamp01((1.3 * s - toLight.length()) / (1.3 * s - 0.2 * s));
             const double lambert = std::max(toLight.unit().y, 0.0) * strength;
             const double c = std::min(lambert, 1.0);
             return V3{c, c, c};
         }},
        {"fog", fogged,
         [](float* fc, double s) {
             fc[0] = 1, fc[1] = 0, fc[2] = 0, fc[3] = 1;  // red
             fc[4] = float(0.2 * s), fc[5] = float(0.5 * s), fc[6] = 0;
             fc[12] = 0, fc[13] = 0, fc[14] = 1;  // blue fog
             fc[16] = float(0.6 * s), fc[17] = float(1.6 * s);  // from 0.6 to 1.6 sizes away
         },
         [](const V3& p, double s) {
             // At the origin the eye is sqrt(0.04 + 0.25)s ≈ 0.54s away, under 0.6s, so the result
             // is pure red. At (s, 0, s) it is sqrt(1.89)s ≈ 1.375s away, so fog ≈ 0.775.
             const double fog = clamp01(((V3{0.2 * s, 0.5 * s, 0} - p).length() - 0.6 * s) / (1.0 * s));
             return V3{1 - fog, 0, fog};
         }},
        {"specular", shiny,
         [=](float* fc, double s) {
             fc[3] = 1;  // black, opaque: only the highlight shows
             // fc[7] is the specular exponent, matching the 12 in std::pow below.
             fc[4] = float(-0.4 * s), fc[5] = float(0.8 * s), fc[6] = float(0.3 * s), fc[7] = 12;
             fc[light + 0] = float(-0.6), fc[light + 1] = float(-0.8),
                        fc[light + 2] = 0;  // towards the light: (0.6, 0.8, 0)
             // Specular colour white; the expected function has no diffuse term.
             fc[light + 8] = fc[light + 9] = fc[light + 10] = 1;
         },
         [](const V3& p, double s) {
             const V3 toLight{0.6, 0.8, 0};
             const V3 toEye = (V3{-0.4 * s, 0.8 * s, 0.3 * s} - p).unit();
             // The plane's normal is +y, so the dot product of the half vector with the normal is
             // just its y component.
             const double c = clamp01(std::pow(std::max((toLight + toEye).unit().y, 0.0), 12));
             return V3{c, c, c};
         }},
    };
}

TEST(ShadingPrecision, LightFogAndSpecularMatchTheCpuAtEverySceneSize) {
    ASSERT_NE(nme::OffscreenContext::shared(), nullptr);
    auto context = rt::make<nme::Context3D>();
    // One pixel per sample that pixelPosition computes.
    context->configureBackBuffer(kSide, kSide, 0, false);
    auto indices = context->createIndexBuffer(6);
    const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    indices->uploadFromVector(idx, 0, 6);
    for (const Case& c : cases()) {
        auto program = context->createProgram();
        program->uploadGLSL(kPlaneVertexShader, materialFragmentShader(c.key));
        // The three sizes span four decades; at 100000, neighbouring floats are about 0.008 apart.
        for (double size : {10.0, 1000.0, 100000.0}) {
            const float corners[] = {float(-size), 0, float(-size), float(size),  0, float(-size),
                                     float(size),  0, float(size),  float(-size), 0, float(size)};
            auto vertices = context->createVertexBuffer(4, 3);
            vertices->uploadFromVector(corners, 0, 4);
            // The vertex shader divides x and z by vc[0].x, mapping -size..size to clip space
            // -1..1.
            float vc[4] = {float(size), 0, 0, 0};
            // Zeroed, so every register that a case leaves unset reads 0.
            float fc[28 * 4] = {};
            c.constants(fc, size);
            context->clear(0, 0, 0, 1);
            context->setProgram(program.get());
            context->setVertexBufferAt(0, vertices.get(), 0, "float3");
            context->setProgramConstantsFromVector("vertex", 0, vc, 1);
            context->setProgramConstantsFromVector("fragment", 0, fc, 28);
            context->drawTriangles(indices.get());
            auto bitmap = rt::make<nme::BitmapData>(kSide, kSide, true, 0);
            context->drawToBitmapData(bitmap.get());
            int worst = 0, worstI = 0, worstJ = 0;
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i) {
                    const V3 want = c.expected(pixelPosition(i, j, size), size);
                    const uint32_t got = bitmap->getPixel32(i, j);
                    // Worst channel difference in 8-bit levels, with the expected value rounded to
                    // the nearest level.
                    const int d = std::max({std::abs(int((got >> 16) & 255) - int(std::lround(want.x * 255))),
                                            std::abs(int((got >> 8) & 255) - int(std::lround(want.y * 255))),
                                            std::abs(int(got & 255) - int(std::lround(want.z * 255)))});
                    if (d > worst) worst = d, worstI = i, worstJ = j;
                }
            // Three levels is about 1.2% of full range.
            EXPECT_LE(worst, 3) << c.name << " at scene size " << size << ", worst at pixel " << worstI << ","
                                << worstJ;
        }
    }
    context->dispose();
}

}  // namespace
}  // namespace away3d::test
