#pragma once
// nme.display3D.shaders.glsl.GLSLProgram: a Program3D from two GLSL shaders whose inputs
// are set by their own names: attributes, uniforms and samplers.
#include "kit/display3D/Context3D.hpp"
#include "kit/display3D/Program3D.hpp"
#include "kit/display3D/shaders/GLSLShader.hpp"

namespace nme {

class GLSLProgram : public rt::Object {
    RT_CLASS(GLSLProgram)
public:
    explicit GLSLProgram(Context3D* context3D);

    void upload(const GLSLVertexShader* vertexShader, const GLSLFragmentShader* fragmentShader);
    // Makes the program the context's current one, or clears it.
    void attach();
    void detach();
    void setVertexUniformFromMatrix(const rt::String& name, const Matrix3D* matrix, bool transposedMatrix = false);
    void setFragmentUniformFromMatrix(const rt::String& name, const Matrix3D* matrix, bool transposedMatrix = false);
    // A vec4 uniform (or an array of them) from a list of numbers.
    void setUniformFromVector(const rt::String& name, const rt::Ref<rt::Array>& values);
    void setVertexBufferAt(const rt::String& name, VertexBuffer3D* buffer, int bufferOffset, const rt::String& format);
    void setTextureAt(const rt::String& name, TextureBase* texture);
    void dispose();

    rt::Ref<Context3D> context3D;
    rt::Ref<Program3D> nativeProgram;
    rt::Ref<GLSLVertexShader> vertexShader;
    rt::Ref<GLSLFragmentShader> fragmentShader;

private:
    Context3D& context(const char* operation) const;
    Program3D& program(const char* operation) const;
    void setMatrix(const rt::String& name, const Matrix3D* matrix, bool transposed, const char* operation);
};

}  // namespace nme
