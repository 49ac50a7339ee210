#pragma once
// The OpenGL ES 2 API the renderer uses (plus the min/max blend equations and BGRA textures
// that every Mesa driver offers), opened by the first call (GlLibrary); any current context (EGL or
// the window's) serves.
#include <GLES2/gl2.h>

#ifndef GL_MIN_EXT
#define GL_MIN_EXT 0x8007
#define GL_MAX_EXT 0x8008
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

#include <cstring>

namespace nme {

// Whether the current context is OpenGL ES 3 or later ("OpenGL ES 3.x ..."), which brought
// framebuffer blits and multisampled renderbuffers.
inline bool glContextIsEs3() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
}

}  // namespace nme
