/*
 * Wraps a Program3D built from two GLSL shaders and binds its inputs by name. upload compiles the
 * pair into a fresh native program. After that, attach, the uniform setters, setVertexBufferAt and
 * setTextureAt each look a name up on that program and pass values or a slot number to the
 * Context3D. Every entry point first checks its state through context() or program(). A missing or
 * disposed context, or a program not yet uploaded, raises an error starting
 * "GLSLProgram.<operation>:" before anything reaches the native layer.
 */
#include "kit/display3D/shaders/GLSLProgram.hpp"

#include <string>

#include "kit/display3D/TextureBase.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"
#include "kit/geom/Matrix3D.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {
// Joins the text as "GLSLProgram.<operation>: <message>" and throws it through the runtime; it
// never returns, so callers use it as a one-line guard.
[[noreturn]] void fail(const char* operation, const std::string& message) {
    rt::throwError(rt::String(std::string("GLSLProgram.") + operation + ": " + message));
}
}  // namespace

GLSLProgram::GLSLProgram(Context3D* context3D) : context3D(context3D) {}

// A null context is reported before a disposed one, so the disposed check never dereferences null.
Context3D& GLSLProgram::context(const char* operation) const {
    if (!context3D) fail(operation, "the program was made without a Context3D");
    if (context3D->disposed()) fail(operation, "its Context3D is disposed");
    return *context3D;
}

// Runs the context check first, so a disposed context is reported ahead of a missing upload.
Program3D& GLSLProgram::program(const char* operation) const {
    context(operation);
    if (!nativeProgram) fail(operation, "nothing was uploaded to the program");
    return *nativeProgram;
}

// The context is checked before the shader arguments, so a disposed context is reported even when
// a shader is null.
void GLSLProgram::upload(const GLSLVertexShader* vertex, const GLSLFragmentShader* fragment) {
    Context3D& c = context("upload");
    if (!vertex || !fragment) fail("upload", "it needs a vertex and a fragment shader");
    // The new program is made and loaded before the old one is disposed; if uploadGLSL throws, the
    // lines below never run and the earlier program and shaders stay as they were.
    auto made = c.createProgram();
    made->uploadGLSL(vertex->glslSource.str(), fragment->glslSource.str());
    if (nativeProgram) nativeProgram->dispose();
    nativeProgram = made;
    // Kept so the program holds references to both shader objects; this file never modifies them
    // through these pointers.
    vertexShader = const_cast<GLSLVertexShader*>(vertex);
    fragmentShader = const_cast<GLSLFragmentShader*>(fragment);
}

// If nothing is uploaded, program() throws before setProgram runs, so the context's current
// program is left as it was.
void GLSLProgram::attach() { context("attach").setProgram(&program("attach")); }

// Clears whatever program the context has current, whether or not it is this one, and needs no
// upload.
void GLSLProgram::detach() { context("detach").setProgram(nullptr); }

// Both stage setters share this; the operation name only labels errors, and the uniform is found
// by name alone, so the vertex and fragment variants behave the same. The 16 values are copied in
// the order of Mat4's m array, after transposing when asked, and narrowed to float.
void GLSLProgram::setMatrix(const rt::String& name, const Matrix3D* matrix, bool transposed, const char* operation) {
    Program3D& p = program(operation);
    if (!matrix) fail(operation, "the matrix is null");
    const geom::Mat4 m = transposed ? matrix->mat().transposed() : matrix->mat();
    std::vector<float> values(16);
    for (int i = 0; i < 16; ++i) values[size_t(i)] = float(m.m[i]);
    p.setUniform(name.str(), std::move(values), true);
}

void GLSLProgram::setVertexUniformFromMatrix(const rt::String& name, const Matrix3D* matrix, bool transposedMatrix) {
    setMatrix(name, matrix, transposedMatrix, "setVertexUniformFromMatrix");
}

void GLSLProgram::setFragmentUniformFromMatrix(const rt::String& name, const Matrix3D* matrix, bool transposedMatrix) {
    setMatrix(name, matrix, transposedMatrix, "setFragmentUniformFromMatrix");
}

void GLSLProgram::setUniformFromVector(const rt::String& name, const rt::Ref<rt::Array>& values) {
    Program3D& p = program("setUniformFromVector");
    // Needs a non-empty count that is a multiple of four: 8 numbers make two vec4s, while 0 or 6
    // are rejected.
    if (!values || values->length() == 0 || values->length() % 4 != 0)
        fail("setUniformFromVector", "a vec4 uniform takes numbers in fours");
    std::vector<float> v(values->length());
    for (size_t i = 0; i < v.size(); ++i) v[i] = float(values->items()[i].asFloat());
    p.setUniform(name.str(), std::move(v), false);
}

void GLSLProgram::setVertexBufferAt(const rt::String& name, VertexBuffer3D* buffer, int bufferOffset,
                                    const rt::String& format) {
    // The program resolves the attribute name to a location; a negative result means it was not
    // found and raises an error before the context is touched.
    const int location = program("setVertexBufferAt").attributeLocation(name.str());
    if (location < 0) fail("setVertexBufferAt", "the program has no attribute " + name.str());
    // A null format falls back to "float4", the same value scripts get by default.
    context("setVertexBufferAt")
        .setVertexBufferAt(location, buffer, bufferOffset, format.isNull() ? rt::String("float4") : format);
}

void GLSLProgram::setTextureAt(const rt::String& name, TextureBase* texture) {
    // The sampler name is resolved to a texture unit, and the texture is then bound to that unit
    // on the context.
    const int unit = program("setTextureAt").samplerUnit(name.str());
    if (unit < 0) fail("setTextureAt", "the program has no sampler " + name.str());
    context("setTextureAt").setTextureAt(unit, texture);
}

// Calling it twice does no harm because the pointer is cleared; afterwards every call that needs
// program() fails until upload runs again, and the shader references stay.
void GLSLProgram::dispose() {
    if (nativeProgram) nativeProgram->dispose();
    nativeProgram = nullptr;
}

// transposedMatrix defaults to false for both matrix setters; setVertexBufferAt defaults
// bufferOffset to 0 and format to "float4".
RT_REGISTER(GLSLProgram, "nme.display3D.shaders.glsl.GLSLProgram", [](rt::ClassBuilder<GLSLProgram>& b) {
    b.constructor<Context3D*>("context3D")
        .method<&GLSLProgram::upload>("upload(vertexShader, fragmentShader)")
        .method<&GLSLProgram::attach>("attach")
        .method<&GLSLProgram::detach>("detach")
        .method<&GLSLProgram::setVertexUniformFromMatrix>("setVertexUniformFromMatrix(name, matrix, transposedMatrix)",
                                                          rt::defaults(false))
        .method<&GLSLProgram::setFragmentUniformFromMatrix>(
            "setFragmentUniformFromMatrix(name, matrix, transposedMatrix)", rt::defaults(false))
        .method<&GLSLProgram::setUniformFromVector>("setUniformFromVector(name, values)")
        .method<&GLSLProgram::setVertexBufferAt>("setVertexBufferAt(name, buffer, bufferOffset, format)",
                                                 rt::defaults(0, rt::String("float4")))
        .method<&GLSLProgram::setTextureAt>("setTextureAt(name, texture)")
        .method<&GLSLProgram::dispose>("dispose")
        .field<&GLSLProgram::context3D>("context3D", false)
        .field<&GLSLProgram::nativeProgram>("nativeProgram", false)
        .field<&GLSLProgram::vertexShader>("vertexShader", false)
        .field<&GLSLProgram::fragmentShader>("fragmentShader", false);
});

}  // namespace nme
