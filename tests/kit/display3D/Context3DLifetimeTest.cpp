/*
 * Checks how Context3D and the resources it makes report failure. Shader compile and link errors
 * carry the driver's log. Every resource refuses use after dispose. Draws with bad state throw a
 * described error. Huge upload ranges are refused, and calls from another thread throw. Each test
 * runs on the Context3DTest fixture, whose context, vertices and indices members and whose
 * bindColoredVertices and colorProgram helpers the tests share. thrownText turns a throwing
 * callable into the text it threw, so most checks compare or search that text.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Context3DFixture.hpp"
#include "kit/utils/ByteArray.hpp"
#include "support/ThrownText.hpp"

namespace nme::test {
namespace {

// One program object takes three uploads, and each fails at a different stage: vertex compile,
// fragment compile, then link.
TEST_F(Context3DTest, ShaderFaultsCarryTheDriversLog) {
    auto program = context->createProgram();
    const std::string compile = thrownText([&] {
        // nosuch is never declared, so the vertex shader cannot compile, and the driver's log
        // names it, which the find below depends on.
        program->uploadGLSL("attribute vec4 va0; void main() { gl_Position = nosuch * va0; }", kColorFragmentGlsl);
    });
    // rfind(prefix, 0) returns 0 only when the text starts with the prefix, so this checks the
    // exact opening of the message.
    EXPECT_EQ(compile.rfind("Program3D: the vertex shader does not compile: ", 0), 0u) << compile;
    EXPECT_NE(compile.find("nosuch"), std::string::npos) << compile;

    const std::string fragment = thrownText([&] {
        // gl_FragColor is a vec4 and the value assigned is a vec3, so only the fragment stage
        // fails here while the vertex shader is valid.
        program->uploadGLSL(kColorVertexGlsl, "precision mediump float; void main() { gl_FragColor = vec3(1.0); }");
    });
    EXPECT_EQ(fragment.rfind("Program3D: the fragment shader does not compile: ", 0), 0u) << fragment;

    // The fragment shader reads a varying the vertex shader never declares.
    const std::string link = thrownText([&] {
        program->uploadGLSL("attribute vec4 va0; void main() { gl_Position = va0; }",
                            "precision mediump float; varying vec4 v5; void main() { gl_FragColor = v5; }");
    });
    EXPECT_EQ(link.rfind("Program3D: the program does not link: ", 0), 0u) << link;
    // Requiring more than four characters past the prefix shows the driver's link log was appended
    // rather than left empty.
    EXPECT_GT(link.size(), std::string("Program3D: the program does not link: ").size() + 4);
    // A failed upload leaves nothing to draw with.
    context->setProgram(program.get());
    bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0});
    // The program object exists but its last upload failed, so the draw must throw instead of
    // drawing with no usable program.
    EXPECT_NE(thrownText([&] { context->drawTriangles(indices.get()); }).find("nothing was uploaded"),
              std::string::npos);
}

// A buffer, a texture, a program and a bitmap are all made before dispose, so each kind can be
// checked afterwards.
TEST_F(Context3DTest, EverythingMadeThrowsAfterTheContextIsDisposed) {
    bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0});
    auto program = colorProgram();
    auto texture = context->createTexture(4, 4, "bgra", false);
    auto bitmap = rt::make<BitmapData>(4, 4, true, 0xff00ff00u);
    context->dispose();
    EXPECT_TRUE(context->disposed());

    // Zeroed data is enough, because every call must be refused on the disposed context before its
    // data matters.
    const float v[6] = {};
    const uint16_t i[3] = {};
    // Each pair holds the exact text a use must throw. Resources name their own class; context
    // methods name the method.
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"VertexBuffer3D: its Context3D is disposed", [&] { vertices->uploadFromVector(v, 0, 1); }},
        {"IndexBuffer3D: its Context3D is disposed", [&] { indices->uploadFromVector(i, 0, 3); }},
        {"Texture: its Context3D is disposed", [&] { texture->uploadFromBitmapData(bitmap.get()); }},
        {"Program3D: its Context3D is disposed", [&] { program->uploadGLSL(kColorVertexGlsl, kColorFragmentGlsl); }},
        {"Context3D.clear: the context is disposed", [&] { context->clear(); }},
        {"Context3D.drawTriangles: the context is disposed", [&] { context->drawTriangles(indices.get()); }},
        {"Context3D.createVertexBuffer: the context is disposed", [&] { context->createVertexBuffer(3, 3); }},
        {"Context3D.setProgram: the context is disposed", [&] { context->setProgram(program.get()); }},
    };
    // Equality, not a substring search, so no extra driver text may follow these messages.
    for (const auto& [message, use] : uses) EXPECT_EQ(thrownText(use), message);
    // Disposing again, and dropping the context before what it made, are harmless.
    context->dispose();
    // The fixture lets go of the context while vertices and texture still hold references, and the
    // buffer must still answer with the disposed error.
    context = nullptr;
    EXPECT_EQ(thrownText([&] { vertices->uploadFromVector(v, 0, 1); }), "VertexBuffer3D: its Context3D is disposed");
    // Releasing the resources only now runs their teardown after their context is gone.
    vertices = nullptr;
    texture = nullptr;
}

TEST_F(Context3DTest, DisposedResourcesAndBadDrawsThrowBeforeTheDriverSeesThem) {
    bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0});
    auto program = colorProgram();
    // colorProgram is current for the first faults; the texturing program replaces it partway
    // through the list.
    context->setProgram(program.get());
    auto wide = context->createIndexBuffer(3);
    const uint16_t past[3] = {0, 1, 7};
    // Index 7 points past the three vertices bound to va0, so drawing with this buffer must fail
    // its range check.
    wide->uploadFromVector(past, 0, 3);
    auto texturing = context->createProgram();
    texturing->uploadGLSL(kColorVertexGlsl,
                          "precision mediump float; uniform sampler2D fs0; varying vec4 v0;"
                          "void main() { gl_FragColor = texture2D(fs0, v0.xy); }");
    auto cube = context->createCubeTexture(4, "bgra", false);
    // The cases run in order and share state. The third leaves va1 unbound, the fourth rebinds it
    // and switches to the texturing program, and the fifth relies on that program still being
    // current.
    const std::pair<const char*, std::function<void()>> faults[] = {
        {"index 7 is past the 3 vertices of attribute va0", [&] { context->drawTriangles(wide.get()); }},
        {"2 triangles from index 0 need more than the 3 indices", [&] { context->drawTriangles(indices.get(), 0, 2); }},
        {"attribute va1 has no vertex buffer",
         [&] {
             // colorProgram's vertex shader reads va1, so unbinding it leaves an attribute with no
             // data.
             context->setVertexBufferAt(1, nullptr);
             context->drawTriangles(indices.get());
         }},
        {"sampler fs0 has no texture",
         [&] {
             // Restoring va1 means the only fault left in the next draw is the empty sampler.
             context->setVertexBufferAt(1, vertices.get(), 3, "float3");
             context->setProgram(texturing.get());
             context->drawTriangles(indices.get());
         }},
        {"sampler fs0 reads a flat texture",
         [&] {
             // The shader declares a sampler2D, so a cube texture in sampler 0 is the wrong kind.
             context->setTextureAt(0, cube.get());
             context->drawTriangles(indices.get());
         }},
        {"VertexBuffer3D is disposed",
         [&] {
             // Once the buffer is disposed, binding it must already fail at setVertexBufferAt,
             // with no draw needed.
             vertices->dispose();
             context->setVertexBufferAt(0, vertices.get());
         }},
        {"offset 2 and format \"float3\" do not fit a vertex of 3 values",
         [&] { context->setVertexBufferAt(0, context->createVertexBuffer(3, 3).get(), 2, "float3"); }},
        {"registers 27 to 29 are outside the 28 constants",
         [&] {
             const float c[8] = {};
             // Two registers of four floats starting at 27 need registers 27 and 28, but only 28
             // fragment constants, 0 to 27, exist.
             context->setProgramConstantsFromVector("fragment", 27, c, 2);
         }},
        {"\"sideways\" is not a triangle face", [&] { context->setCulling("sideways"); }},
        {"IndexBuffer3D: it belongs to another Context3D",
         [&] {
             auto other = rt::make<Context3D>();
             auto foreign = other->createIndexBuffer(3);
             // An index buffer made by a second context is refused on ownership before any driver
             // call.
             context->drawTriangles(foreign.get());
         }},
    };
    for (const auto& [message, fault] : faults) {
        const std::string text = thrownText(fault);
        // A substring search, because these messages may sit inside longer text that names the
        // method.
        EXPECT_NE(text.find(message), std::string::npos) << text;
    }
}

TEST_F(Context3DTest, UploadRangesNearTheIntegerLimitAreRefusedAndEmptyUploadsDoNothing) {
    auto bytes = rt::make<ByteArray>();
    // These locals hide the fixture's buffers of the same names for the rest of this test.
    auto indices = context->createIndexBuffer(3);
    auto vertices = context->createVertexBuffer(3, 2);
    const int huge = 0x7fffffff;
    // An empty ByteArray with zero offset and counts is a no-op and must not throw.
    EXPECT_NO_THROW(indices->uploadFromByteArray(bytes.get(), 0, 0, 0));
    EXPECT_NO_THROW(vertices->uploadFromByteArray(bytes.get(), 0, 0, 0));
    // With 0x7fffffff as offset and both counts, adding any two of them overflows a 32-bit int, so
    // the range check must refuse rather than wrap.
    EXPECT_ANY_THROW(indices->uploadFromByteArray(bytes.get(), huge, huge, huge));
    EXPECT_ANY_THROW(vertices->uploadFromByteArray(bytes.get(), huge, huge, huge));
    // An empty rt::Array with a huge start and count must be refused in the same way.
    EXPECT_ANY_THROW(vertices->uploadFromArray(rt::make<rt::Array>(), huge, huge));
    EXPECT_ANY_THROW(indices->uploadFromArray(rt::make<rt::Array>(), huge, huge));
}

TEST_F(Context3DTest, OtherThreadsGetAnErrorNotASilentDriver) {
    bindColoredVertices({-1, -1, 0, 1, 0, 0, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0});
    std::string fromContext, fromBuffer;
    // The worker calls both a context method and a resource method on objects made on the test
    // thread.
    std::thread other([&] {
        fromContext = thrownText([&] { context->clear(); });
        fromBuffer = thrownText([&] { vertices->uploadFromVector(std::vector<float>(6).data(), 0, 1); });
    });
    // Joining before reading the two strings makes the worker's writes visible here.
    other.join();
    EXPECT_EQ(fromContext, "Context3D.clear: the context belongs to the thread that made it");
    EXPECT_EQ(fromBuffer, "VertexBuffer3D: the context belongs to the thread that made it");
    // On the creating thread the same call works, so the refusal depends only on the caller's
    // thread.
    EXPECT_NO_THROW(context->clear());
}

}  // namespace
}  // namespace nme::test
