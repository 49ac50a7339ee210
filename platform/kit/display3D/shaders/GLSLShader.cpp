/*
 * Registers the shader classes with the script runtime. The base exposes glslSource, agalInfo and
 * a type property that reads "vertex" or "fragment". Each subclass adds a constructor whose
 * agalInfo defaults to a null string, and the base constructor turns that into an empty one.
 */
#include "kit/display3D/shaders/GLSLShader.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(GLSLShader, "nme.display3D.shaders.glsl.GLSLShader", [](rt::ClassBuilder<GLSLShader>& b) {
    b.field<&GLSLShader::glslSource>("glslSource", false)
        .field<&GLSLShader::agalInfo>("agalInfo", false)
        .property<&GLSLShader::get_type>("type");
});

RT_REGISTER(GLSLVertexShader, "nme.display3D.shaders.glsl.GLSLVertexShader", [](rt::ClassBuilder<GLSLVertexShader>& b) {
    b.extends<GLSLShader>().constructor<rt::String, rt::String>("glslSource, agalInfo", rt::defaults(rt::String()));
});

RT_REGISTER(GLSLFragmentShader, "nme.display3D.shaders.glsl.GLSLFragmentShader",
            [](rt::ClassBuilder<GLSLFragmentShader>& b) {
                b.extends<GLSLShader>().constructor<rt::String, rt::String>("glslSource, agalInfo",
                                                                            rt::defaults(rt::String()));
            });

}  // namespace nme
