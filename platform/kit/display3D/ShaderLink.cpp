/*
 * Compiles the two GLSL stages, wraps the vertex stage's main() with the y-flip epilogue, and
 * links them with fixed attribute locations. Linking can run twice: first with va0..va7 bound to
 * 0..7, then, if the program has attributes under other names, again after binding those to free
 * locations. Every failure path deletes the GL objects made so far before throwing with the
 * driver's log.
 */
#include "kit/display3D/ShaderLink.hpp"

#include <regex>
#include <set>
#include <vector>

#include "runtime/core/Error.hpp"

namespace nme {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated so the log call always gets a buffer; trailing NULs and
    // newlines are trimmed afterwards.
    std::string log(size_t(length > 0 ? length : 1), '\0');
    if (program) glGetProgramInfoLog(object, GLsizei(log.size()), nullptr, log.data());
    else glGetShaderInfoLog(object, GLsizei(log.size()), nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log.empty() ? "(the driver gave no log)" : log;
}

GLuint compileStage(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = infoLog(shader, false);
        // The failed shader is deleted before the throw so it does not outlive the error.
        glDeleteShader(shader);
        rt::throwError(rt::String(std::string("Program3D: the ") + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                  " shader does not compile: " + log));
    }
    return shader;
}

bool link(GLuint program) {
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok != 0;
}

// The register number of an attribute named va0..va7, else -1.
int registerAttribute(const std::string& name) {
    // Exactly "va" plus one digit 0..7; "va8" and "va10" give -1.
    if (name.size() == 3 && name[0] == 'v' && name[1] == 'a' && name[2] >= '0' && name[2] <= '7') return name[2] - '0';
    return -1;
}

}  // namespace

std::string withLayerEpilogue(const std::string& vertexSource) {
    // Matches void main() or void main(void) with any spacing; without a match the source is
    // returned unchanged.
    static const std::regex mainDecl(R"(\bvoid\s+main\s*\(\s*(void)?\s*\))");
    std::smatch m;
    if (!std::regex_search(vertexSource, m, mainDecl)) return vertexSource;
    // The user's main becomes main3DBody, and a new main appended at the end calls it and then
    // scales gl_Position.y by the flip uniform.
    std::string out = m.prefix().str() + "void main3DBody()" + m.suffix().str();
    out += std::string("\nuniform float ") + kYFlipUniform +
           ";\nvoid main() { main3DBody(); gl_Position.y *= " + kYFlipUniform + "; }\n";
    return out;
}

GLuint linkLayerProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    GLuint vs = compileStage(GL_VERTEX_SHADER, withLayerEpilogue(vertexSource));
    GLuint fs = 0;
    try {
        fs = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Deleting after attaching only flags the shaders; they are freed with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Bindings take effect at the next link, so they are set before the first one.
    for (int i = 0; i < 8; ++i) glBindAttribLocation(program, GLuint(i), ("va" + std::to_string(i)).c_str());
    bool ok = link(program);
    if (ok) {
        // Attributes under other names go to the locations the va registers leave free.
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
        std::set<int> taken;
        std::vector<std::string> others;
        for (GLint i = 0; i < count; ++i) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
            const int reg = registerAttribute(name);
            if (reg >= 0) taken.insert(reg);
            else if (std::string(name).rfind("gl_", 0) != 0) others.push_back(name);
        }
        if (!others.empty()) {
            int next = 0;
            for (const std::string& name : others) {
                while (taken.count(next)) ++next;
                if (next >= 8) {
                    glDeleteProgram(program);
                    rt::throwError("Program3D: the program has more than 8 vertex attributes");
                }
                glBindAttribLocation(program, GLuint(next), name.c_str());
                taken.insert(next);
            }
            // The relink is what applies the new bindings.
            ok = link(program);
        }
    }
    if (!ok) {
        const std::string log = infoLog(program, true);
        glDeleteProgram(program);
        rt::throwError(rt::String("Program3D: the program does not link: " + log));
    }
    return program;
}

}  // namespace nme
