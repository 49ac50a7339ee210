/*
 * Holds the GLSL sources for the quad, fast quad and destination-blend programs, and compiles and
 * links them, throwing a runtime error with GL's log if either step fails. Every vertex stage
 * scales pixel positions by uScale into clip space. The full quad shader handles offsets by
 * unpremultiplying, applying multiplier and offset, clamping and premultiplying again. For
 * example, a texel (0.25, 0, 0, 0.5) with red offset 0.25 gives red 0.75, written as 0.375 at
 * alpha 0.5. Each build links one pair of shaders and looks up its locations, which come back -1
 * for names the program lacks.
 */
#include "kit/render/RenderProgram.hpp"

#include <string>

#include "runtime/core/Error.hpp"

namespace nme {

namespace {

// Pixel y grows downward and clip y upward, hence 1 - y·scale: with height 600 and scale 2/600, y
// = 0 is the top at 1 and y = 600 the bottom at -1.
const char* kVertex = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aMul;
attribute vec4 aOff;
uniform vec2 uScale;
varying vec2 vUV;
varying vec4 vMul;
varying vec4 vOff;
void main() {
    vUV = aUV;
    vMul = aMul;
    vOff = aOff;
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
}
)";

// Texels are premultiplied (Surfaces are uploaded as BGRA textures, so they sample as RGBA).
const char* kQuadFragment = R"(
precision highp float;
uniform sampler2D uTex;
uniform float uAlphaTest;
uniform float uOverWhite;
varying vec2 vUV;
varying vec4 vMul;
varying vec4 vOff;
void main() {
    vec4 t = texture2D(uTex, vUV);
    vec4 o;
    if (vOff == vec4(0.0)) {
        o = t * vec4(vMul.rgb * vMul.a, vMul.a);
    } else {
        float a = t.a;
        vec3 c = a > 0.0 ? t.rgb / a : vec3(0.0);
        c = clamp(c * vMul.rgb + vOff.rgb, 0.0, 1.0);
        a = clamp(a * vMul.a + vOff.a, 0.0, 1.0);
        o = vec4(c * a, a);
    }
    if (o.a < uAlphaTest) discard;
    // Darken takes the minimum: uncovered parts must then read as white, not as black.
    gl_FragColor = o + vec4(1.0 - o.a) * uOverWhite;
}
)";

// The common case: a colour transform without offsets, no alpha test.
const char* kFastVertex = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aMul;
uniform vec2 uScale;
varying vec2 vUV;
varying vec4 vMul;
void main() {
    vUV = aUV;
    vMul = vec4(aMul.rgb * aMul.a, aMul.a);
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
}
)";

// The fast vertex stage has already premultiplied the multiplier to (rgb·a, a), so each pixel
// costs one multiply and matches the full shader's no-offset branch.
const char* kFastFragment = R"(
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vMul;
void main() { gl_FragColor = texture2D(uTex, vUV) * vMul; }
)";

// The source is scaled by the multiplier's alpha, and the destination copy is sampled at vOff.xy,
// which carries the copy's coordinates. Both are unpremultiplied; uMode 0 gives |d - s|, 1 gives
// overlay with the destination as base, and any other value gives hardlight, which is overlay with
// the roles swapped. Where both cover, b is weighted by s.a·d.a, and where only one covers, that
// one shows; with both alphas at 1 the result is exactly b.
const char* kBlendFragment = R"(
precision highp float;
uniform sampler2D uSrc;
uniform sampler2D uDst;
uniform int uMode;
varying vec2 vUV;
varying vec4 vMul;
varying vec4 vOff;
float overlay1(float b, float s) { return b < 0.5 ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s); }
void main() {
    vec4 s = texture2D(uSrc, vUV) * vMul.a;
    vec4 d = texture2D(uDst, vOff.xy);
    vec3 sc = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
    vec3 dc = d.a > 0.0 ? d.rgb / d.a : vec3(0.0);
    vec3 b;
    if (uMode == 0) b = abs(dc - sc);
    else if (uMode == 1) b = vec3(overlay1(dc.r, sc.r), overlay1(dc.g, sc.g), overlay1(dc.b, sc.b));
    else b = vec3(overlay1(sc.r, dc.r), overlay1(sc.g, dc.g), overlay1(sc.b, dc.b));
    float a = s.a + d.a * (1.0 - s.a);
    vec3 c = s.rgb * (1.0 - d.a) + d.rgb * (1.0 - s.a) + s.a * d.a * b;
    gl_FragColor = vec4(c, a);
}
)";

// If compilation fails, this throws with at most 1023 characters of the driver's log.
GLuint compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        rt::throwError(rt::String(std::string("shader compile failed: ") + log));
    }
    return s;
}

}  // namespace

GLuint linkProgram(const char* vertexSource, const char* fragmentSource) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vertexSource), f = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting shaders that are still attached only marks them; GL frees them once the program
    // holding them is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        rt::throwError(rt::String(std::string("shader link failed: ") + log));
    }
    return p;
}

void QuadProgram::build(bool fast) {
    // The fast pair lacks aOff, uAlphaTest and uOverWhite, so those locations come back -1, and
    // flush checks for that.
    program = fast ? linkProgram(kFastVertex, kFastFragment) : linkProgram(kVertex, kQuadFragment);
    aPos = glGetAttribLocation(program, "aPos");
    aUV = glGetAttribLocation(program, "aUV");
    aMul = glGetAttribLocation(program, "aMul");
    aOff = glGetAttribLocation(program, "aOff");
    uScale = glGetUniformLocation(program, "uScale");
    uTex = glGetUniformLocation(program, "uTex");
    uAlphaTest = glGetUniformLocation(program, "uAlphaTest");
    uOverWhite = glGetUniformLocation(program, "uOverWhite");
}

void BlendProgram::build() {
    // This reuses the quad vertex stage; uSrc and uDst are the samplers that
    // DestinationBlend::draw points at texture units 0 and 1.
    program = linkProgram(kVertex, kBlendFragment);
    aPos = glGetAttribLocation(program, "aPos");
    aUV = glGetAttribLocation(program, "aUV");
    aMul = glGetAttribLocation(program, "aMul");
    aOff = glGetAttribLocation(program, "aOff");
    uScale = glGetUniformLocation(program, "uScale");
    uSrc = glGetUniformLocation(program, "uSrc");
    uDst = glGetUniformLocation(program, "uDst");
    uMode = glGetUniformLocation(program, "uMode");
}

}  // namespace nme
