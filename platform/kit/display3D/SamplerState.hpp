#pragma once
// How a texture unit samples: filter, mip filter and wrap, as the layer's names give them
// ("linear", "mipnearest", "repeat", ...).
#include "kit/render/GL.hpp"
#include "runtime/core/Dynamic.hpp"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace nme {

struct SamplerState {
    enum class Mip { None, Nearest, Linear };
    bool linear = true;
    Mip mip = Mip::None;
    bool repeatU = false, repeatV = false;
    int anisotropy = 1;  // samples along the slope, where the driver can (1: plain filtering)

    // The GL minification filter; mips only when the texture has all its levels.
    GLenum minFilter(bool mipmapsComplete) const;
    GLenum magFilter() const { return linear ? GL_LINEAR : GL_NEAREST; }
};

// Each throws naming the value when it is not one of the names.
SamplerState::Mip mipFilterNamed(const rt::Dynamic& name);
bool linearFilterNamed(const rt::Dynamic& name);
// The samples of an "anisotropic<N>x" filter; 1 for the others.
int anisotropyNamed(const rt::Dynamic& filter);
// The most the driver's EXT_texture_filter_anisotropic allows on the current GL context, 1 without it.
float driverMaxAnisotropy();
void wrapNamed(const rt::Dynamic& name, SamplerState& into);

}  // namespace nme
