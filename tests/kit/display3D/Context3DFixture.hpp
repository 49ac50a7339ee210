#pragma once
// A context with a small back buffer on the offscreen OpenGL context, and the helpers the
// drawing tests share: a buffer of coloured vertices (x, y, z, r, g, b) and its program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "kit/display/BitmapData.hpp"
#include "kit/display3D/Context3D.hpp"
#include "kit/display3D/CubeTexture.hpp"
#include "kit/display3D/IndexBuffer3D.hpp"
#include "kit/display3D/Program3D.hpp"
#include "kit/display3D/RectangleTexture.hpp"
#include "kit/display3D/Texture.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"
#include "kit/geom/Matrix3D.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "runtime/core/Error.hpp"

namespace nme::test {

inline constexpr const char* kColorVertexGlsl = R"(
attribute vec4 va0;
attribute vec4 va1;
varying vec4 v0;
void main() { gl_Position = vec4(va0.xyz, 1.0); v0 = va1; }
)";
inline constexpr const char* kColorFragmentGlsl = R"(
precision mediump float;
varying vec4 v0;
void main() { gl_FragColor = vec4(v0.rgb, 1.0); }
)";

// The largest difference of one channel between two ARGB pixels.
inline int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return worst;
}

class Context3DTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;
    void SetUp() override {
        ASSERT_NE(OffscreenContext::shared(), nullptr);
        context = rt::make<Context3D>();
        context->configureBackBuffer(kSize, kSize, 0, true);
    }
    // Vertices of 6 values: x, y, z, r, g, b; triangles in index order.
    void bindColoredVertices(const std::vector<float>& v) {
        const int n = int(v.size() / 6);
        vertices = context->createVertexBuffer(n, 6);
        vertices->uploadFromVector(v.data(), 0, n);
        std::vector<uint16_t> idx(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) idx[size_t(i)] = uint16_t(i);
        indices = context->createIndexBuffer(n);
        indices->uploadFromVector(idx.data(), 0, n);
        context->setVertexBufferAt(0, vertices.get(), 0, "float3");
        context->setVertexBufferAt(1, vertices.get(), 3, "float3");
    }
    rt::Ref<Program3D> colorProgram() {
        auto p = context->createProgram();
        p->uploadGLSL(kColorVertexGlsl, kColorFragmentGlsl);
        return p;
    }
    // Draws the texture over the whole back buffer, nearest texels, top row first.
    void showTexture(TextureBase* texture) {
        // x, y, z, u, v, 0: uv (0, 0) at the top left.
        bindColoredVertices({-1, 1, 0, 0, 0, 0, 1, 1,  0, 1, 0, 0, -1, -1, 0, 0, 1, 0,
                             1,  1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 0, 1, 0});
        auto quad = context->createProgram();
        quad->uploadGLSL(R"(
attribute vec4 va0;
attribute vec4 va1;
varying vec2 uv;
void main() { gl_Position = vec4(va0.xyz, 1.0); uv = va1.xy; }
)",
                         R"(
precision mediump float;
uniform sampler2D fs0;
varying vec2 uv;
void main() { gl_FragColor = texture2D(fs0, uv); }
)");
        context->setTextureAt(0, texture);
        context->setSamplerStateAt(0, "clamp", "nearest", "mipnone");
        context->setProgram(quad.get());
        context->clear(0, 0, 0, 1);
        context->drawTriangles(indices.get());
        context->setTextureAt(0, nullptr);
    }
    Surface picture() {
        auto bitmap = rt::make<BitmapData>(kSize, kSize, true, 0);
        context->drawToBitmapData(bitmap.get());
        return bitmap->surface();
    }
    void TearDown() override {
        if (context) context->dispose();
    }
    rt::Ref<Context3D> context;
    rt::Ref<VertexBuffer3D> vertices;
    rt::Ref<IndexBuffer3D> indices;
};

}  // namespace nme::test
