/*
 * Links a vertex and a fragment shader into one GL program, either from AGAL bytecode (translated
 * to GLSL first) or from GLSL directly, then inspects the linked program to record where its
 * constant arrays, y-flip uniform, attributes and samplers live. Every upload ends in install(),
 * which replaces the old program and clears all per-program state, so cached constants, named
 * uniforms and sampler units never carry over. At draw time the caller reads the layout through
 * linked(), sends only changed constant registers through uploadConstants(), and reapplies values
 * stored by setUniform() through applyUniforms().
 */
#include "kit/display3D/Program3D.hpp"

#include <cstring>

#include "kit/display3D/ShaderLink.hpp"
#include "kit/display3D/agal/AgalTranslator.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {
// Prefix for the errors liveContext raises from this file.
constexpr const char* kWhat = "Program3D";

// The register number of a name "<prefix>N" with N in 0..7, else -1.
int registerNumber(const std::string& name, const char* prefix) {
    const std::string p(prefix);
    // Example: "fs3" with prefix "fs" has size 3 = 2 + 1 and ends in '3', giving 3; "fs8" and
    // "fs10" both give -1.
    if (name.size() != p.size() + 1 || name.compare(0, p.size(), p) != 0) return -1;
    const char c = name.back();
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Strips an array suffix, so a name the driver reports as "vc[0]" compares equal to "vc".
std::string baseName(const char* name) {
    std::string n(name);
    const size_t bracket = n.find('[');
    return bracket == std::string::npos ? n : n.substr(0, bracket);
}
}  // namespace

Program3D::Program3D(Context3D& owner) : Resource3D(owner) {}

void Program3D::uploadGLSL(const std::string& vertexSource, const std::string& fragmentSource) {
    liveContext(kWhat);
    // Linking comes first: if it throws, the previous program, its sources and its recorded layout
    // all stay as they were.
    GLuint program = linkLayerProgram(vertexSource, fragmentSource);
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    install(program);
}

void Program3D::upload(const ByteArray* vertexProgram, const ByteArray* fragmentProgram) {
    liveContext(kWhat);
    if (!vertexProgram || !fragmentProgram) rt::throwError("Program3D: upload needs both AGAL programs");
    const agal::Translation vs = agal::translate(vertexProgram->data(), vertexProgram->buffer().size());
    const agal::Translation fs = agal::translate(fragmentProgram->data(), fragmentProgram->buffer().size());
    if (vs.fragment) rt::throwError("Program3D: the first program is a fragment program, not a vertex program");
    if (!fs.fragment) rt::throwError("Program3D: the second program is a vertex program, not a fragment program");
    uploadGLSL(vs.glsl, fs.glsl);
    // Sampler states must be copied after uploadGLSL, because install() resets linked_ and would
    // wipe them. Only the fragment translation's samplers are read; a register the shader never
    // uses keeps its default state.
    for (int i = 0; i < 8; ++i) {
        const agal::SamplerUse& use = fs.samplers[i];
        if (!use.used) continue;
        Sampler& s = linked_.samplers[i];
        s.state.linear = use.linear;
        // Mip code 0 maps to None, 1 to Nearest and any other value to Linear.
        s.state.mip = use.mip == 0   ? SamplerState::Mip::None
                      : use.mip == 1 ? SamplerState::Mip::Nearest
                                     : SamplerState::Mip::Linear;
        // One repeat flag covers both axes.
        s.state.repeatU = s.state.repeatV = use.repeat;
    }
}

void Program3D::install(GLuint program) {
    // Deleting the old program and zeroing the caches below keeps stale uniform locations and sent
    // values from being applied to the new program.
    if (gl_.program) glDeleteProgram(gl_.program);
    gl_.program = program;
    linked_ = Linked{};
    linked_.program = program;
    // A fresh program holds no constants yet, so the next uploadConstants sends everything.
    sent_ = Sent{};
    uniforms_.clear();
    samplerUnits_.clear();
    // The program must be current for the glUniform1i sampler bindings near the end; it is unbound
    // again before returning.
    glUseProgram(program);
    linked_.yFlip = glGetUniformLocation(program, kYFlipUniform);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        const GLint loc = glGetAttribLocation(program, name);
        // Bit mask of the locations 0..7 the program reads; e.g. va0 and va3 give 0b1001.
        // Locations of 8 or more are left out.
        if (loc >= 0 && loc < 8) linked_.attributes |= 1u << loc;
    }
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    std::vector<std::pair<std::string, bool>> namedSamplers;
    for (GLint i = 0; i < count; ++i) {
        char raw[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof raw, nullptr, &size, &type, raw);
        const std::string name = baseName(raw);
        const bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE;
        // Array sizes are capped at 128 vertex and 28 fragment registers, matching the layer's
        // vc[128] and fc[28].
        if (name == "vc") linked_.vc = glGetUniformLocation(program, "vc"), linked_.vcCount = std::min(size, 128);
        else if (name == "fc") linked_.fc = glGetUniformLocation(program, "fc"), linked_.fcCount = std::min(size, 28);
        else if (sampler && registerNumber(name, "fs") >= 0) {
            // A sampler named fsN takes texture unit N and is also found by name through
            // samplerUnit.
            Sampler& s = linked_.samplers[registerNumber(name, "fs")];
            s.location = glGetUniformLocation(program, name.c_str());
            s.cube = type == GL_SAMPLER_CUBE;
            samplerUnits_[name] = registerNumber(name, "fs");
        } else if (sampler) {
            // Other samplers wait until every fsN sampler has claimed its unit.
            namedSamplers.emplace_back(name, type == GL_SAMPLER_CUBE);
        }
    }
    // Samplers under their own names take the units the fs registers leave free, in order.
    int next = 0;
    for (const auto& [name, cube] : namedSamplers) {
        while (next < 8 && linked_.samplers[next].location >= 0) ++next;
        if (next >= 8) rt::throwError("Program3D: the program has more than 8 samplers");
        // Example: with fs0 and fs2 active, samplers "tex" and "env" get units 1 and 3; setting
        // the location here makes the while loop skip that unit for the next name.
        linked_.samplers[next].location = glGetUniformLocation(program, name.c_str());
        linked_.samplers[next].cube = cube;
        samplerUnits_[name] = next;
    }
    // Points each sampler uniform at its unit number once, since the binding stays with the
    // program.
    for (int i = 0; i < 8; ++i)
        if (linked_.samplers[i].location >= 0) glUniform1i(linked_.samplers[i].location, i);
    glUseProgram(0);
}

// Guard used by every draw-time query: throws if the context or this resource is disposed, on the
// wrong thread, or nothing was uploaded.
const Program3D::Linked& Program3D::linked() const {
    liveContext(kWhat);
    if (!linked_.program) rt::throwError("Program3D: nothing was uploaded to the program");
    return linked_;
}

int Program3D::attributeLocation(const std::string& name) const {
    const GLint loc = glGetAttribLocation(linked().program, name.c_str());
    // Any location outside 0..7 is reported as -1, like an unknown name.
    return loc >= 0 && loc < 8 ? loc : -1;
}

int Program3D::samplerUnit(const std::string& name) const {
    // Called only for its checks; the result is not needed.
    linked();
    auto it = samplerUnits_.find(name);
    return it == samplerUnits_.end() ? -1 : it->second;
}

void Program3D::setUniform(const std::string& name, std::vector<float> values, bool matrix) {
    // The location is resolved once here, so an unknown or inactive name throws now rather than at
    // draw time. A second call for the same name replaces the stored values.
    const GLint loc = glGetUniformLocation(linked().program, name.c_str());
    if (loc < 0) rt::throwError(rt::String("Program3D: the program has no uniform " + name));
    uniforms_[name] = NamedUniform{loc, matrix, std::move(values)};
}

namespace {

// Copies `count` floats into `held` and answers whether they differed.
bool changed(std::vector<float>& held, const float* values, int count) {
    const size_t n = size_t(count);
    // Equal length and identical bytes mean the program already holds these values; any other case
    // copies them and reports a change, e.g. the first call, when held is empty.
    if (held.size() == n && std::memcmp(held.data(), values, n * sizeof(float)) == 0) return false;
    held.assign(values, values + n);
    return true;
}

}  // namespace

void Program3D::uploadConstants(const float* vc, const float* fc, float yFlip) const {
    const Linked& p = linked_;
    // Each register is four floats, so vc must point to at least vcCount * 4 floats and fc to
    // fcCount * 4.
    if (p.vc >= 0 && p.vcCount > 0 && changed(sent_.vc, vc, p.vcCount * 4)) glUniform4fv(p.vc, p.vcCount, vc);
    if (p.fc >= 0 && p.fcCount > 0 && changed(sent_.fc, fc, p.fcCount * 4)) glUniform4fv(p.fc, p.fcCount, fc);
    // The flip goes out on the first call after install and then only when it changes; it is
    // recorded even when the program has no such uniform.
    if (p.yFlip >= 0 && (!sent_.any || sent_.yFlip != yFlip)) glUniform1f(p.yFlip, yFlip);
    sent_.yFlip = yFlip;
    sent_.any = true;
}

void Program3D::applyUniforms() const {
    for (const auto& [name, u] : uniforms_) {
        // The count comes from the values: 32 floats are two 4x4 matrices, while 10 non-matrix
        // floats are two vec4s with the last two floats ignored.
        if (u.matrix) glUniformMatrix4fv(u.location, GLsizei(u.values.size() / 16), GL_FALSE, u.values.data());
        else glUniform4fv(u.location, GLsizei(u.values.size() / 4), u.values.data());
    }
}

// Exposes upload, uploadGLSL and dispose to scripts; uploadGLSL converts its two string arguments
// and returns an empty value.
RT_REGISTER(Program3D, "nme.display3D.Program3D", [](rt::ClassBuilder<Program3D>& b) {
    b.method<&Program3D::upload>("upload(vertexProgram, fragmentProgram)")
        .method("uploadGLSL(vertexShader: String, fragmentShader: String)", 2,
                [](Program3D& p, rt::Args a) -> rt::Dynamic {
                    p.uploadGLSL(rt::arg(a, 0).asString().str(), rt::arg(a, 1).asString().str());
                    return rt::Dynamic();
                })
        .method<&Program3D::dispose>("dispose");
});

}  // namespace nme
