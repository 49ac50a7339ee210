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
