#pragma once
// Compiling and linking the layer's shader programs. Every vertex shader gets the same small
// epilogue: its own main() runs, then the picture is turned upside down when drawing into a
// texture, so textures read back top row first as bitmaps do.
#include <string>

#include "kit/render/GL.hpp"

namespace nme {

// The vertex source with its main() wrapped by the epilogue.
std::string withLayerEpilogue(const std::string& vertexSource);
// The name of the epilogue's uniform: +1 drawing to the back buffer, -1 into a texture.
inline constexpr const char* kYFlipUniform = "yFlip3D";

// Compiles both stages and links them with `va0`..`va7` at attribute locations 0..7 and every
// other attribute at a free location below 8. Throws with the driver's log on any failure.
GLuint linkLayerProgram(const std::string& vertexSource, const std::string& fragmentSource);

}  // namespace nme
