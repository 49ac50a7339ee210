#pragma once
// nme.display3D.shaders.glsl: one stage's GLSL source, with an optional description of how
// its names map onto registers (kept as given; the program binds by name).
#include "runtime/core/Object.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class GLSLShader : public rt::Object {
    RT_CLASS(GLSLShader)
public:
    GLSLShader(bool fragment, const rt::String& glslSource, const rt::String& agalInfo)
        : glslSource(glslSource.isNull() ? rt::String("") : glslSource),
          agalInfo(agalInfo.isNull() ? rt::String("") : agalInfo),
          fragment_(fragment) {}

    bool isFragment() const { return fragment_; }
    rt::String get_type() const { return rt::String(fragment_ ? "fragment" : "vertex"); }

    rt::String glslSource;
    rt::String agalInfo;

private:
    bool fragment_;
};

class GLSLVertexShader : public GLSLShader {
    RT_CLASS(GLSLVertexShader)
public:
    explicit GLSLVertexShader(const rt::String& glslSource, const rt::String& agalInfo = rt::String())
        : GLSLShader(false, glslSource, agalInfo) {}
};

class GLSLFragmentShader : public GLSLShader {
    RT_CLASS(GLSLFragmentShader)
public:
    explicit GLSLFragmentShader(const rt::String& glslSource, const rt::String& agalInfo = rt::String())
        : GLSLShader(true, glslSource, agalInfo) {}
};

}  // namespace nme
