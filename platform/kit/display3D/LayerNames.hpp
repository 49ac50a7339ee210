#pragma once
// The names the layer's setters take: "sourceAlpha", SOURCE_ALPHA and the kit's numbers all
// name the same thing. layerName folds a value to lower case without underscores.
#include <string>

#include "kit/render/GL.hpp"
#include "runtime/core/Dynamic.hpp"

namespace nme {

std::string layerName(const rt::Dynamic& value);
[[noreturn]] void throwNotA(const rt::Dynamic& value, const char* what);

// The GL blend factor; the kit's numbers (the GL values) or the names.
GLenum blendFactorNamed(const rt::Dynamic& value);
// The GL compare function; the kit's numbers (ALWAYS = 0 .. NOT_EQUAL = 7) or the names.
GLenum compareModeNamed(const rt::Dynamic& value);
// The faces a setting acts on: GL_BACK, GL_FRONT, GL_FRONT_AND_BACK, or 0 for none; the kit's
// numbers (BACK = 0 .. NONE = 3) or the names.
GLenum triangleFaceNamed(const rt::Dynamic& value);
GLenum stencilActionNamed(const rt::Dynamic& value);
// Vertex attribute layout: the component count, and whether it is four normalised bytes.
struct VertexFormat {
    int components;
    bool bytes;
};
VertexFormat vertexFormatNamed(const rt::Dynamic& value);
// True for the vertex program, false for the fragment program.
bool isVertexProgram(const rt::Dynamic& value);

}  // namespace nme
