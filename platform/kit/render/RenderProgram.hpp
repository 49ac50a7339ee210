#pragma once
// The renderer's two shader programs: textured quads with a colour transform (and an alpha
// test for stencil masks), and the composite of the blend modes that read the destination.
#include "kit/render/GL.hpp"

namespace nme {

struct QuadProgram {
    GLuint program = 0;
    GLint aPos = -1, aUV = -1, aMul = -1, aOff = -1;
    GLint uScale = -1, uTex = -1, uAlphaTest = -1, uOverWhite = -1;
    // fast: colour multipliers only (no offsets, no alpha test).
    void build(bool fast = false);
};

struct BlendProgram {
    GLuint program = 0;
    GLint aPos = -1, aUV = -1, aMul = -1, aOff = -1;
    GLint uScale = -1, uSrc = -1, uDst = -1, uMode = -1;
    void build();
    enum Mode { Difference = 0, Overlay = 1, HardLight = 2 };
};

// Compiles and links; a failure is a fault of the code, reported by throwing.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace nme
