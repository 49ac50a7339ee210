/*
 * Checks how textures reach shaders: which way up bitmaps and BGRA bytes land, fallbacks for
 * missing mip levels and odd sizes, the anisotropy value the driver records, and which cube side
 * each direction picks. The TextureSampling fixture binds a full-screen quad of two triangles
 * whose second attribute holds uv. drawWith builds a program around a given fragment body, binds
 * the texture to sampler 0, clears, draws and returns the picture. Each test is therefore a
 * fragment body plus pixel checks.
 */
#include <gtest/gtest.h>

#include "Context3DFixture.hpp"
#include "kit/utils/ByteArray.hpp"
#include "support/ThrownText.hpp"

namespace nme::test {
namespace {

// A full-screen quad whose second attribute carries uv, (0, 0) at the top left.
class TextureSampling : public Context3DTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so that the context and index buffer exist before the quad is
        // bound.
        Context3DTest::SetUp();
        // Each vertex is x, y, z, then u, v, 0. The vertex at (-1, 1) carries uv (0, 0), so
        // texture row 0 lands at the top of the picture.
        bindColoredVertices({-1, 1, 0, 0, 0, 0, 1, 1,  0, 1, 0, 0, -1, -1, 0, 0, 1, 0,
                             1,  1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 0, 1, 0});
    }
    // A fresh program is compiled on every call, and cube switches the sampler type so textureCube
    // bodies compile.
    Surface drawWith(const char* fragmentBody, TextureBase* texture, bool cube = false) {
        auto program = context->createProgram();
        program->uploadGLSL(kColorVertexGlsl, std::string("precision mediump float; varying vec4 v0; uniform ") +
                                                  (cube ? "samplerCube" : "sampler2D") + " fs0; void main() { " +
                                                  fragmentBody + " }");
        context->setProgram(program.get());
        context->setTextureAt(0, texture);
        context->clear(0, 0, 0, 1);
        context->drawTriangles(indices.get());
        return picture();
    }
    // A 2x2 bitmap: red, green on top; blue, white below.
    rt::Ref<BitmapData> quadrants() {
        // The bitmap starts fully transparent, and each pixel is then set as ARGB.
        auto b = rt::make<BitmapData>(2, 2, true, 0);
        b->setPixel32(0, 0, 0xffff0000u), b->setPixel32(1, 0, 0xff00ff00u);
        b->setPixel32(0, 1, 0xff0000ffu), b->setPixel32(1, 1, 0xffffffffu);
        return b;
    }
    void expectQuadrants(const Surface& s) {
        // The probes sit near each corner, away from the middle where texels meet, so nearest
        // sampling gives one flat color each.
        EXPECT_EQ(s.at(4, 4), 0xffff0000u);
        EXPECT_EQ(s.at(28, 4), 0xff00ff00u);
        EXPECT_EQ(s.at(4, 28), 0xff0000ffu);
        EXPECT_EQ(s.at(28, 28), 0xffffffffu);
    }
    // v0 carries the uv attribute, so its xy addresses the texture directly.
    const char* kSample = "gl_FragColor = texture2D(fs0, v0.xy);";
};

TEST_F(TextureSampling, BitmapsAndBgraBytesLandTopRowFirst) {
    auto texture = context->createTexture(2, 2, "bgra", false);
    texture->uploadFromBitmapData(quadrants().get());
    // Clamp with nearest filtering keeps each quadrant a single color at the probed points.
    context->setSamplerStateAt(0, "clamp", "nearest", "mipnone");
    expectQuadrants(drawWith(kSample, texture.get()));

    // The bytes are in BGRA order, and expectQuadrants below requires them to draw exactly like
    // the bitmap.
    const uint8_t bgra[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    auto bytes = rt::make<ByteArray>(bgra, sizeof bgra);
    auto rectangle = context->createRectangleTexture(2, 2, "bgra", false);
    rectangle->uploadFromByteArray(bytes.get(), 0);
    expectQuadrants(drawWith(kSample, rectangle.get()));

    EXPECT_NE(thrownText([&] {
                  // A 3x2 bitmap into a 2x2 level 0 is refused, and the message gives both sizes.
                  texture->uploadFromBitmapData(rt::make<BitmapData>(3, 2).get());
              }).find("level 0 is 2x2, the bitmap 3x2"),
              std::string::npos);
    // An unsupported format is refused when the texture is created, not at upload.
    EXPECT_NE(
        thrownText([&] { context->createTexture(8, 8, "compressed", false); }).find("\"compressed\" is not supported"),
        std::string::npos);
}

TEST_F(TextureSampling, MissingMipLevelsAndOddSizesFallBackInsteadOfDrawingBlack) {
    // Mip filtering asked for, only level 0 given: sampling still reads level 0.
    auto texture = context->createTexture(2, 2, "bgra", false);
    texture->uploadFromBitmapData(quadrants().get());
    // The 2x2 texture has power-of-two sides, so repeat is allowed, and miplinear with only level
    // 0 uploaded must still sample level 0.
    context->setSamplerStateAt(0, "repeat", "nearest", "miplinear");
    expectQuadrants(drawWith(kSample, texture.get()));
    // A 3x2 texture cannot repeat in OpenGL ES 2; it clamps rather than going black.
    auto odd = context->createRectangleTexture(3, 2, "bgra", false);
    // The bitmap is grey everywhere, so any clamped read returns the same color and the centre
    // probe shows whether sampling went black.
    auto bitmap = rt::make<BitmapData>(3, 2, true, 0xff808080u);
    odd->uploadFromBitmapData(bitmap.get());
    EXPECT_EQ(drawWith(kSample, odd.get()).at(16, 16), 0xff808080u);
}

TEST_F(TextureSampling, AnisotropicFiltersReachTheDriverWithinItsLimit) {
    // With no anisotropy above 1 there is nothing to check.
    if (context->maxAnisotropy() <= 1) GTEST_SKIP() << "the driver has no anisotropic filtering";
    auto texture = context->createTexture(2, 2, "bgra", false);
    texture->uploadFromBitmapData(quadrants().get());
    // Reads the value back from the driver by binding the texture's GL name directly, then unbinds
    // it.
    auto appliedAnisotropy = [&] {
        GLfloat value = 0;
        glBindTexture(GL_TEXTURE_2D, texture->name());
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    };
    struct Case {
        const char* filter;
        float samples;
    };
    // The cases share one texture in this order, so linear and nearest must bring the value back
    // to 1 after the 16x case.
    for (const Case& c :
         {Case{"anisotropic8x", 8}, Case{"anisotropic16x", 16}, Case{"linear", 1}, Case{"nearest", 1}}) {
        context->setSamplerStateAt(0, "clamp", c.filter, "mipnone");
        drawWith(kSample, texture.get());
        // The expected value is capped by the driver limit; a driver limited to 8 expects 8 for
        // the 16x case.
        EXPECT_EQ(appliedAnisotropy(), std::min(c.samples, context->maxAnisotropy())) << c.filter;
    }
}

TEST_F(TextureSampling, CubeSidesAnswerTheirDirections) {
    auto cube = context->createCubeTexture(1, "bgra", false);
    const uint32_t colors[6] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u, 0xff00ffffu, 0xffff00ffu};
    // Side n gets colors[n], and directions[n] below names that side's axis in the order +x, -x,
    // +y, -y, +z, -z.
    for (int side = 0; side < 6; ++side)
        cube->uploadFromBitmapData(rt::make<BitmapData>(1, 1, true, colors[side]).get(), side);
    const char* directions[6] = {"vec3(1, 0, 0)",  "vec3(-1, 0, 0)", "vec3(0, 1, 0)",
                                 "vec3(0, -1, 0)", "vec3(0, 0, 1)",  "vec3(0, 0, -1)"};
    for (int side = 0; side < 6; ++side) {
        const std::string body = std::string("gl_FragColor = textureCube(fs0, ") + directions[side] + ");";
        EXPECT_EQ(drawWith(body.c_str(), cube.get(), true).at(16, 16), colors[side]) << directions[side];
    }
    // Sides run from 0 to 5, so side 6 is refused.
    EXPECT_NE(thrownText([&] { cube->uploadFromBitmapData(rt::make<BitmapData>(1, 1).get(), 6); }).find("no side 6"),
              std::string::npos);
}

}  // namespace
}  // namespace nme::test
