/*
 * Runs assembled AGAL programs on a Context3D through the shared fixture and reads back the
 * pixels. Each operation is drawn on a full-screen quad and judged by the colour of its centre
 * pixel. Vertex constants are tested when read through an index and when set from a transposed
 * matrix. A program using every operation must translate to GLSL that links, and corrupted or
 * mismatched bytecode must be rejected with a message saying why.
 */
#include <gtest/gtest.h>

#include <string>

#include "Context3DFixture.hpp"
#include "kit/display3D/agal/AGALMiniAssembler.hpp"
#include "kit/utils/ByteArray.hpp"
#include "support/ThrownText.hpp"

namespace nme::test {
namespace {

// version defaults to 1, and callers pass 2 for programs that use ife, els, eif, ifl or a second
// colour output.
rt::Ref<ByteArray> agal(bool fragment, const std::string& source, int version = 1) {
    auto bytes = AGALMiniAssembler::assembleBytes(fragment, source, version);
    return rt::make<ByteArray>(bytes.data(), bytes.size());
}

class AgalPrograms : public Context3DTest {
protected:
    // A full-screen quad whose second attribute is (1, 0, 0).
    void SetUp() override {
        Context3DTest::SetUp();
        // Six vertices of x, y, z, r, g, b form two triangles that cover the square from -1 to 1;
        // every vertex carries colour (1, 0, 0).
        bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0,
                             1,  -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, 1,  0, 1, 0, 0});
        // Sixteen floats fill four registers of four components each, uploaded below as fc0 to
        // fc3.
        const float constants[] = {0.25f, 0.5f, 0.75f, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1, 0, 1.25f, 2.5f, 3.75f, 0};
        context->setProgramConstantsFromVector("fragment", 0, constants, 4);
    }
    // The centre pixel after drawing with a fragment program that leaves its colour in ft0.xyz.
    uint32_t shade(const std::string& body, const std::string& vertex = "mov op, va0\nmov v0, va1") {
        auto program = context->createProgram();
        // The appended lines take alpha from fc0.w, which is 1, and then write ft0 out, so a body
        // only needs to set ft0.xyz.
        program->upload(agal(false, vertex).get(), agal(true, body + "\nmov ft0.w, fc0.w\nmov oc, ft0").get());
        context->setProgram(program.get());
        // Opaque black, so a fragment discarded by kil reads back as 0x000000.
        context->clear(0, 0, 0, 1);
        context->drawTriangles(indices.get());
        // kSize / 2 is 16, the centre of the 32-pixel buffer.
        return picture().at(kSize / 2, kSize / 2);
    }
};

TEST_F(AgalPrograms, OperationsComputeWhatTheyName) {
    // fc0 = (0.25, 0.5, 0.75, 1), fc1 = 0.5 everywhere, fc2 = (0, 0, 1, 0), fc3 = (1.25, 2.5, 3.75, 0).
    struct Row {
        const char* body;
        uint32_t rgb;
    };
    // For example, div gives fc0 / 0.5 = (0.5, 1, 1.5), which is stored as 0x80, 0xff and 0xff
    // after clamping; mov with the zyxw swizzle gives (0.75, 0.5, 0.25), which is 0xbf8040.
    const Row rows[] = {
        {"mov ft0, fc0.zyxw", 0xbf8040},
        {"add ft0, fc0, fc1\nsat ft0, ft0", 0xbfffff},
        {"sub ft0, fc0.w, fc0", 0xbf8040},
        {"div ft0, fc0, fc1.x", 0x80ffff},
        {"dp3 ft0, fc0, fc1", 0xbfbfbf},
        {"m33 ft0.xyz, fc1, fc0", 0xbfbf80},
        {"crs ft0.xyz, fc2, fc0", 0x004000},
        {"slt ft0, fc0, fc1", 0xff0000},
        {"sge ft0, fc0, fc1", 0x00ffff},
        {"max ft0, fc0, fc1\nmin ft0, ft0, fc0.y", 0x808080},
        {"frc ft0, fc3", 0x4080bf},
        {"neg ft0, fc0\nabs ft0, ft0", 0x4080bf},
        {"rsq ft0, fc0.w\nmul ft0, ft0, fc1", 0x808080},
        {"pow ft0, fc1, fc1", 0xb5b5b5},
        {"nrm ft0.xyz, fc2.z", 0x939393},
        {"mov ft0, v0", 0xff0000},
        {"mov ft0, fc0\nsub ft1.x, fc0.x, fc0.y\nkil ft1.x", 0x000000},
    };
    // Alpha is always opaque, and each channel may be off by up to 2 to allow for float rounding.
    for (const Row& r : rows) EXPECT_LE(channelDistance(shade(r.body), 0xff000000u | r.rgb), 2) << r.body;
}

TEST_F(AgalPrograms, VertexConstantsByMatrixAndByIndex) {
    // va1.x is 1, so vc[va1.x + 1] is vc2.
    const float colors[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    // Three registers starting at vc4, so only vc6 is non-zero, holding (0, 1, 0, 0).
    context->setProgramConstantsFromVector("vertex", 4, colors, 3);
    // va1.x is 1, so vc[va1.x+5] reads vc6 and the quad turns green.
    EXPECT_EQ(shade("mov ft0, v0", "mov op, va0\nmov v0, vc[va1.x+5]"), 0xff00ff00u);

    // A transposed matrix gives m44 its rows: here a translation that moves the quad right
    // by half the buffer, so the left quarter stays clear.
    geom::Mat4 shift = geom::Mat4::translation(1, 0, 0);
    // The true flag transposes the matrix before upload.
    context->setProgramConstantsFromMatrix("vertex", 0, Matrix3D(shift), true);
    const std::string moved = "m44 op, va0, vc0\nmov v0, va1";
    EXPECT_EQ(shade("mov ft0, v0", moved), 0xffff0000u);
    // The shifted quad leaves pixel (4, 16) black and covers (20, 16).
    EXPECT_EQ(picture().at(4, 16), 0xff000000u);
    EXPECT_EQ(picture().at(20, 16), 0xffff0000u);
}

TEST_F(AgalPrograms, EveryOperationTranslatesToGlslThatLinks) {
    // Each line feeds the next through the vt registers, so every operation is used in the
    // generated GLSL.
    const std::string vertex =
        "mov vt0, va0\nadd vt1, vt0, vc0\nsub vt1, vt1, vc1\nmul vt1, vt1, vc2\ndiv vt2, vt1, vc3\nrcp vt2, vt2\n"
        "min vt2, vt2, vc4\nmax vt2, vt2, vc5\nfrc vt3, vt2\nsqt vt3, vt3\nrsq vt3, vt3\npow vt3, vt3, vc6\n"
        "log vt3, vt3\nexp vt3, vt3\nnrm vt4.xyz, vt3\nsin vt4, vt4\ncos vt4, vt4\ncrs vt5.xyz, vt4, vt3\n"
        "dp3 vt5.x, vt5, vt4\ndp4 vt5.y, vt5, vt4\nabs vt5, vt5\nneg vt5, vt5\nsat vt5, vt5\nm33 vt6.xyz, vt5, vc8\n"
        "m34 vt6.xyz, vt5, vc12\nsge vt7, vt6, vc7\nslt vt7, vt7, vc7\nseq vt7, vt7, vc7\nsne vt7, vt7, vc7\n"
        "mov v0, vt7\nmov v1, vc[va1.w+20]\nm44 op, va0, vc16";
    // Uses a 2d and a cube sampler, nested conditionals and kil, which is why it is assembled as
    // version 2.
    const std::string fragment =
        "tex ft0, v0, fs0 <2d, linear, miplinear, repeat>\ntex ft1, v1, fs1 <cube, nearest>\n"
        "ife ft0.x, fc0.x\nmov ft2, ft0\nels\nmov ft2, ft1\neif\nifl ft2.x, fc1.x\nkil ft2.y\neif\nmov oc, ft2";
    auto program = context->createProgram();
    ASSERT_NO_THROW(program->upload(agal(false, vertex).get(), agal(true, fragment, 2).get()));
    // The sampler declared as cube must become a samplerCube uniform.
    EXPECT_NE(program->fragmentSource().find("uniform samplerCube fs1;"), std::string::npos)
        << program->fragmentSource();
}

TEST_F(AgalPrograms, BadBytecodeSaysWhatIsWrong) {
    auto vertex = agal(false, "mov op, va0");
    auto fragment = agal(true, "mov oc, v0");
    auto bytesOf = [](std::vector<uint8_t> b) { return rt::make<ByteArray>(b.data(), b.size()); };
    // Dropping the last three bytes leaves the final token incomplete.
    std::vector<uint8_t> truncated(vertex->data(), vertex->data() + vertex->get_length() - 3);
    std::vector<uint8_t> badOp(vertex->data(), vertex->data() + vertex->get_length());
    // Byte 7 is the first byte after the header, the opcode of token 0, and 0x7f is the 127 in the
    // expected message.
    badOp[7] = 0x7f;
    struct Bad {
        rt::Ref<ByteArray> vertex, fragment;
        const char* message;
    };
    // The cases cover bytes too short for a header, a seven-byte header that is not valid, the two
    // corrupted copies, the programs in swapped order, a fragment input the vertex program never
    // writes, a null program, and a second colour output.
    const Bad cases[] = {
        {bytesOf({1, 2, 3}), fragment, "AGAL: the program is shorter than its header"},
        {bytesOf({0xA0, 1, 0, 0, 0, 0xA2, 0}), fragment, "AGAL: the bytes are not an AGAL program"},
        {bytesOf(truncated), fragment, "AGAL: the program ends inside a token"},
        {bytesOf(badOp), fragment, "AGAL: token 0: opcode 127 is not an AGAL operation"},
        {fragment, vertex, "the first program is a fragment program"},
        {vertex, agal(true, "mov oc, v3"), "does not link"},
        {nullptr, fragment, "upload needs both AGAL programs"},
        {vertex, agal(true, "mov oc2, v0", 2), "OpenGL ES 2 has one colour output, not 3"},
    };
    for (const Bad& b : cases) {
        // Each case uploads to a new program, so an earlier failure cannot affect the next case.
        auto program = context->createProgram();
        const std::string text = thrownText([&] { program->upload(b.vertex.get(), b.fragment.get()); });
        // Only a substring is matched, because the thrown text may carry a prefix.
        EXPECT_NE(text.find(b.message), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace nme::test
