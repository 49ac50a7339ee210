#include <gtest/gtest.h>

#include "Context3DFixture.hpp"
#include "kit/display3D/agal/AGALMiniAssembler.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/render/GL.hpp"
#include "kit/utils/ByteArray.hpp"
#include "support/ReferenceImage.hpp"

namespace nme::test {
namespace {

// A red-green-blue triangle covering the lower left half of the buffer.
const std::vector<float> kTriangle = {-1, -1, 0, 1, 0, 0, -1, 1, 0, 0, 1, 0, 1, -1, 0, 0, 0, 1};

rt::Ref<ByteArray> agal(bool fragment, const char* source) {
    auto bytes = AGALMiniAssembler::assembleBytes(fragment, source);
    return rt::make<ByteArray>(bytes.data(), bytes.size());
}

TEST_F(Context3DTest, GlslAndAgalProgramsDrawTheSamePixels) {
    bindColoredVertices(kTriangle);
    context->clear(1, 1, 1, 1);
    context->setProgram(colorProgram().get());
    context->drawTriangles(indices.get());
    const Surface glsl = picture();
    EXPECT_TRUE(matchesReference(glsl, "triangle", 2));

    auto program = context->createProgram();
    program->upload(agal(false, "mov op, va0\nmov v0, va1").get(),
                    agal(true, "mov ft0, v0\nmov ft0.w, fc0.x\nmov oc, ft0").get());
    const float one[4] = {1, 1, 1, 1};
    context->setProgramConstantsFromVector("fragment", 0, one, 1);
    context->clear(1, 1, 1, 1);
    context->setProgram(program.get());
    context->drawTriangles(indices.get());
    EXPECT_TRUE(matchesReference(picture(), "triangle", 2));
    // White above the diagonal, a blend of the three colours below it.
    EXPECT_EQ(glsl.at(30, 1), 0xffffffffu);
    EXPECT_NE(glsl.at(4, 27), 0xffffffffu);
}

TEST_F(Context3DTest, DrawToBitmapDataKeepsAnOpaqueBitmapOpaque) {
    context->clear(1, 0, 0, 0.5);
    auto clear = rt::make<BitmapData>(kSize, kSize, true, 0);
    auto opaque = rt::make<BitmapData>(kSize, kSize, false, 0xff00ff00u);
    context->drawToBitmapData(clear.get());
    context->drawToBitmapData(opaque.get());
    // The buffer's pixels count as premultiplied: no channel above alpha, or over black.
    EXPECT_LE(channelDistance(clear->surface().at(3, 3), 0x80800000u), 1);
    EXPECT_EQ(opaque->surface().at(3, 3), 0xffff0000u);
    // A smaller bitmap takes the top left corner; a larger one keeps the rest of its pixels.
    auto large = rt::make<BitmapData>(kSize * 2, kSize * 2, false, 0xff0000ffu);
    context->drawToBitmapData(large.get());
    EXPECT_EQ(large->surface().at(kSize + 4, kSize + 4), 0xff0000ffu);
}

TEST_F(Context3DTest, DepthTestKeepsTheNearerTriangleWhateverTheOrder) {
    // A red triangle at depth 0.5 and a green one at 0.2, drawn far first and near first.
    const std::vector<float> farRed = {-1, -1, 0.5f, 1, 0, 0, -1, 1, 0.5f, 1, 0, 0, 1, -1, 0.5f, 1, 0, 0};
    const std::vector<float> nearGreen = {-1, -1, -0.2f, 0, 1, 0, -1, 1, -0.2f, 0, 1, 0, 1, -1, -0.2f, 0, 1, 0};
    for (bool nearFirst : {false, true}) {
        context->clear(0, 0, 0, 1);
        context->setProgram(colorProgram().get());
        context->setDepthTest(true, "less");
        for (const auto* tri : nearFirst ? std::vector{&nearGreen, &farRed} : std::vector{&farRed, &nearGreen}) {
            bindColoredVertices(*tri);
            context->drawTriangles(indices.get());
        }
        EXPECT_EQ(picture().at(4, 27), 0xff00ff00u) << (nearFirst ? "near first" : "far first");
    }
    // With the test always passing, the last triangle wins.
    context->setDepthTest(false, 0);  // the kit's ALWAYS
    bindColoredVertices(farRed);
    context->drawTriangles(indices.get());
    EXPECT_EQ(picture().at(4, 27), 0xffff0000u);
}

TEST_F(Context3DTest, BlendFactorsByNameAndByNumber) {
    struct Case {
        rt::Dynamic source, destination;
        uint32_t expected;  // half-transparent red over opaque blue, alpha left alone
    };
    const Case cases[] = {
        {rt::Dynamic("one"), rt::Dynamic("zero"), 0xffff0000u},
        {rt::Dynamic(770), rt::Dynamic(771), 0xff800080u},
        {rt::Dynamic("SOURCE_ALPHA"), rt::Dynamic("one"), 0xff8000ffu},
        {rt::Dynamic("zero"), rt::Dynamic("sourceColor"), 0xff000000u},
        {rt::Dynamic("ONE_MINUS_DESTINATION_COLOR"), rt::Dynamic(1), 0xffff00ffu},
    };
    const char* fragment = R"(
        precision mediump float;
        varying vec4 v0;
        void main() { gl_FragColor = vec4(v0.rgb, 0.5); })";
    auto program = context->createProgram();
    program->uploadGLSL(kColorVertexGlsl, fragment);
    bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0});
    context->setProgram(program.get());
    context->setColorMask(true, true, true, false);
    for (const Case& c : cases) {
        context->clear(0, 0, 1, 1);
        context->setBlendFactors(c.source, c.destination);
        context->drawTriangles(indices.get());
        EXPECT_LE(channelDistance(picture().at(4, 27), c.expected), 1)
            << c.source.asString().str() << ", " << c.destination.asString().str();
    }
    EXPECT_THROW(context->setBlendFactors("sourceAlpha", 12), rt::Thrown);
    EXPECT_THROW(context->setBlendFactors("half", "one"), rt::Thrown);
}

TEST_F(Context3DTest, RenderToTextureThenSampleItTopRowFirst) {
    // Draw the triangle into a texture, then show the texture on a full-screen quad.
    auto texture = context->createTexture(kSize, kSize, "bgra", true);
    context->setRenderToTexture(texture.get(), true);
    context->clear(1, 1, 1, 1);
    bindColoredVertices(kTriangle);
    context->setProgram(colorProgram().get());
    context->drawTriangles(indices.get());
    context->setRenderToBackBuffer();
    showTexture(texture.get());
    EXPECT_TRUE(matchesReference(picture(), "triangle", 2));
}

}  // namespace
}  // namespace nme::test

namespace nme::test {
namespace {

TEST_F(Context3DTest, CullingStencilAndScissorLimitWhereTrianglesLand) {
    // The triangle winds clockwise on screen: a front face.
    bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0});
    context->setProgram(colorProgram().get());
    struct Cull {
        const char* face;
        bool drawn;
    };
    for (const Cull& c : {Cull{"none", true}, Cull{"back", true}, Cull{"front", false}, Cull{"frontAndBack", false}}) {
        context->setCulling(c.face);
        context->clear(0, 0, 0, 1);
        context->drawTriangles(indices.get());
        EXPECT_EQ(picture().at(4, 27), c.drawn ? 0xffff0000u : 0xff000000u) << c.face;
    }
    context->setCulling("none");
    context->setDepthTest(false, "always");

    // Mark the triangle in the stencil buffer without colour, then fill the screen where it is marked.
    context->clear(0, 0, 0, 1);
    context->setColorMask(false, false, false, false);
    context->setStencilReferenceValue(1);
    context->setStencilActions("frontAndBack", "always", "set");
    context->drawTriangles(indices.get());
    context->setColorMask(true, true, true, true);
    context->setStencilActions("frontAndBack", "equal");
    bindColoredVertices({-1, -1, 0, 0, 1, 0, -1, 1, 0, 0, 1, 0, 1, 1,  0, 0, 1, 0,
                         -1, -1, 0, 0, 1, 0, 1,  1, 0, 0, 1, 0, 1, -1, 0, 0, 1, 0});
    context->drawTriangles(indices.get());
    Surface marked = picture();
    EXPECT_EQ(marked.at(4, 27), 0xff00ff00u);
    EXPECT_EQ(marked.at(27, 4), 0xff000000u);
    context->setStencilActions();

    // Only the top left quarter takes the fill; a clear ignores the scissor.
    Rectangle quarter(0, 0, 16, 16);
    context->setScissorRectangle(&quarter);
    context->clear(0, 0, 0, 1);
    context->drawTriangles(indices.get());
    Surface clipped = picture();
    EXPECT_EQ(clipped.at(4, 4), 0xff00ff00u);
    EXPECT_EQ(clipped.at(20, 20), 0xff000000u);
    EXPECT_EQ(clipped.at(4, 20), 0xff000000u);
    context->setScissorRectangle(nullptr);
    context->drawTriangles(indices.get());
    EXPECT_EQ(picture().at(20, 20), 0xff00ff00u);
}

}  // namespace
}  // namespace nme::test

namespace nme::test {
namespace {

// Draws coloured by the first fragment constant, in a batch: changed constants, programs and
// targets between draws must all take effect, and the end of the batch must leave the GL state
// as the renderer had it.
TEST_F(Context3DTest, BatchedDrawsTakeEachChangeAndRestoreTheRendererState) {
    const char* vs = "attribute vec4 va0;\nvoid main() { gl_Position = vec4(va0.xyz, 1.0); }\n";
    const char* fs = "precision mediump float;\nuniform vec4 fc[1];\nvoid main() { gl_FragColor = fc[0]; }\n";
    auto flat = context->createProgram(), other = context->createProgram();
    flat->uploadGLSL(vs, fs);
    other->uploadGLSL(vs, fs);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    const std::vector<float> lowerLeft = {-1, -1, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    const std::vector<float> upperRight = {-1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    auto target = context->createTexture(8, 8, "bgra", true);

    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    context->clear(0, 0, 0, 1);
    {
        Context3D::Batch batch(*context);
        context->setDepthTest(false, "always");  // later draws cover earlier ones
        context->setProgram(flat.get());
        context->setProgramConstantsFromVector("fragment", 0, red, 1);
        bindColoredVertices(lowerLeft);
        context->drawTriangles(indices.get());
        // The other program, then the first again with constants it already holds.
        context->setProgram(other.get());
        context->setProgramConstantsFromVector("fragment", 0, blue, 1);
        bindColoredVertices(upperRight);
        context->drawTriangles(indices.get());
        context->setProgram(flat.get());
        context->setProgramConstantsFromVector("fragment", 0, red, 1);
        context->drawTriangles(indices.get());
        // A draw into a texture in between, then new constants on the back buffer.
        context->setRenderToTexture(target.get());
        context->drawTriangles(indices.get());
        context->setRenderToBackBuffer();
        context->setProgramConstantsFromVector("fragment", 0, green, 1);
        context->setCulling("back");
        bindColoredVertices(lowerLeft);
        context->drawTriangles(indices.get());
    }
    GLint after = 0, program = 0, depth = 1, arrays = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DEPTH_TEST, &depth);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &arrays);
    EXPECT_EQ(after, framebuffer);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(arrays, 0);

    const Surface frame = picture();
    EXPECT_EQ(frame.at(4, 27), 0xff00ff00u);  // the last, green
    EXPECT_EQ(frame.at(27, 4), 0xffff0000u);  // red over blue
}

}  // namespace
}  // namespace nme::test
