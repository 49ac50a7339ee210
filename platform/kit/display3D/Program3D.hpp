#pragma once
// nme.display3D.Program3D: a vertex and a fragment shader linked into one GPU program, from
// AGAL bytecode (translated to GLSL here) or from GLSL written for the layer's conventions:
// attributes `va0`..`va7`, constants `uniform vec4 vc[128]` and `fc[28]`, samplers `fs0`..`fs7`.
#include <map>
#include <string>
#include <vector>

#include "kit/display3D/Resource3D.hpp"
#include "kit/display3D/SamplerState.hpp"

namespace nme {

class ByteArray;

class Program3D : public Resource3D {
    RT_CLASS(Program3D)
public:
    explicit Program3D(Context3D& owner);

    // AGAL bytecode for each stage; throws naming what is wrong, or with the driver's log.
    void upload(const ByteArray* vertexProgram, const ByteArray* fragmentProgram);
    void uploadGLSL(const std::string& vertexSource, const std::string& fragmentSource);

    struct Sampler {
        GLint location = -1;  // -1: the program samples nothing here
        bool cube = false;
        SamplerState state;  // from the AGAL instruction; plain defaults for GLSL
    };
    struct Linked {
        GLuint program = 0;
        GLint vc = -1, fc = -1, yFlip = -1;
        int vcCount = 0, fcCount = 0;
        unsigned attributes = 0;  // bit i: the program reads attribute location i
        Sampler samplers[8];
    };
    // Throws unless uploaded and live.
    const Linked& linked() const;

    // Named inputs, for programs written with their own names.
    int attributeLocation(const std::string& name) const;
    int samplerUnit(const std::string& name) const;
    // Values of named uniforms, kept and applied at every draw.
    void setUniform(const std::string& name, std::vector<float> values, bool matrix);
    void applyUniforms() const;
    // Sends the constant registers the program reads and the picture's flip, each only when it
    // differs from what the program already holds. Needs the program in use.
    void uploadConstants(const float* vc, const float* fc, float yFlip) const;

    // The GLSL of the last upload (for the AGAL path, the translation).
    const std::string& vertexSource() const { return vertexSource_; }
    const std::string& fragmentSource() const { return fragmentSource_; }

private:
    void install(GLuint program);
    Linked linked_;
    struct NamedUniform {
        GLint location;
        bool matrix;
        std::vector<float> values;
    };
    std::map<std::string, NamedUniform> uniforms_;
    std::map<std::string, int> samplerUnits_;
    // What the GL program holds, so that unchanged constants are not sent again.
    struct Sent {
        std::vector<float> vc, fc;
        float yFlip = 0;
        bool any = false;
    };
    mutable Sent sent_;
    std::string vertexSource_, fragmentSource_;
};

}  // namespace nme
